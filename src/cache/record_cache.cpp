// Joins the local store, the remote tier, the entry codec and the record stamp.
#include "cache/record_cache.hpp"

#include <new>

#include "cache/record_codec.hpp"
#include "cache/record_stamp.hpp"

namespace velquorin {

std::unique_ptr<RecordCache> RecordCache::open(const CacheSettings& settings) {
  return open(settings, RemoteSettings{});
}

std::unique_ptr<RecordCache> RecordCache::open(const CacheSettings& settings,
                                               const RemoteSettings& remote) {
  auto store = RecordStore::open(settings);
  std::unique_ptr<RemoteTier> tier;
  if (remote.enabled) {
    tier = std::make_unique<RemoteTier>(remote);
  } else if (remote.verbose && !remote.problem.empty()) {
    RemoteTier{remote};  // says why it is off
  }
  if (!store && !tier) return nullptr;
  return std::unique_ptr<RecordCache>(new RecordCache(std::move(store), std::move(tier)));
}

RecordCache::RecordCache(std::unique_ptr<RecordStore> store, std::unique_ptr<RemoteTier> remote)
    : store_(std::move(store)), remote_(std::move(remote)), stamp_(record_stamp()) {}

void RecordCache::prefetch(const std::vector<CacheLookup>& wanted) {
  if (!remote_) return;
  // Local entries are kept for `find` too, so that the store is not asked twice.
  std::vector<std::string> missing;
  for (const CacheLookup& lookup : wanted) {
    std::string key = record_key(stamp_, lookup.content_id, lookup.path, lookup.import_path);
    if (prefetched_.count(key) != 0) continue;
    if (store_) {
      if (auto entry = store_->find(key); entry && entry_is_intact(stamp_, key, *entry)) {
        prefetched_.emplace(std::move(key), std::move(*entry));
        continue;
      }
    }
    missing.push_back(std::move(key));
  }
  auto found = remote_->fetch(missing);
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (!found[i] || !entry_is_intact(stamp_, missing[i], *found[i])) continue;
    if (store_) fetched_.emplace_back(missing[i], *found[i]);
    prefetched_.emplace(std::move(missing[i]), std::move(*found[i]));
  }
}

std::optional<std::string> RecordCache::find(std::string_view content_id, std::string_view path,
                                             std::string_view import_path) {
  const std::string key = record_key(stamp_, content_id, path, import_path);
  if (auto it = prefetched_.find(key); it != prefetched_.end()) {
    std::string entry = std::move(it->second);
    prefetched_.erase(it);
    return entry;
  }
  if (!store_) return std::nullopt;
  auto entry = store_->find(key);
  if (!entry || !entry_is_intact(stamp_, key, *entry)) return std::nullopt;
  return entry;
}

std::optional<FileRecords> RecordCache::decode(std::string_view content_id, std::string_view path,
                                               std::string_view entry,
                                               std::string_view import_path) const {
  return decode_entry(stamp_, record_key(stamp_, content_id, path, import_path), path, entry);
}

void RecordCache::remember(std::string_view content_id, std::string_view path,
                           const FileRecords& records, std::string_view import_path) {
  // Short of memory, the records are simply not stored.
  try {
    std::string key = record_key(stamp_, content_id, path, import_path);
    auto entry = encode_entry(stamp_, key, path, records);
    if (!entry) return;
    std::lock_guard lock(mutex_);
    pending_.emplace_back(std::move(key), std::move(*entry));
  } catch (const std::bad_alloc&) {
  }
}

void RecordCache::flush() {
  std::vector<std::pair<std::string, std::string>> pending;
  {
    std::lock_guard lock(mutex_);
    pending.swap(pending_);
  }
  try {
    if (store_) {
      // What was parsed first: should the store be short of room, remote hits are the ones
      // left out, as they cost least to get again.
      std::vector<std::pair<std::string, std::string>> local;
      local.reserve(pending.size() + fetched_.size());
      local.insert(local.end(), pending.begin(), pending.end());
      for (auto& hit : fetched_)
        local.push_back(std::move(hit));
      fetched_.clear();
      store_->save(local);
    }
  } catch (const std::bad_alloc&) {
  }
  try {
    if (remote_) {
      remote_->store(pending);
      remote_->report();
    }
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace velquorin
