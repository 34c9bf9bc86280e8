// Joins the store, the entry codec and the record stamp.
#include "cache/record_cache.hpp"

#include <new>

#include "cache/record_codec.hpp"
#include "cache/record_stamp.hpp"

namespace velquorin {

// Without a store (the cache is off or cannot be opened) there is no cache. The constructor is
// private, so a plain new is used instead of make_unique.
std::unique_ptr<RecordCache> RecordCache::open(const CacheSettings& settings) {
  auto store = RecordStore::open(settings);
  if (!store) return nullptr;
  return std::unique_ptr<RecordCache>(new RecordCache(std::move(store)));
}

// The stamp is taken once here, so every key and entry that this cache builds uses the same value.
RecordCache::RecordCache(std::unique_ptr<RecordStore> store)
    : store_(std::move(store)), stamp_(record_stamp()) {}

std::optional<std::string> RecordCache::find(std::string_view content_id, std::string_view path,
                                             std::string_view import_path) {
  // The key is built from the same four parts that remember uses, so a file version stored by an
  // earlier run maps to the same row.
  const std::string key = record_key(stamp_, content_id, path, import_path);
  auto entry = store_->find(key);
  // A damaged or foreign row is reported as a miss here, rather than being handed on to decode.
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
    // Only the append is locked. Key and entry are built before it, so several threads can encode
    // at the same time.
    std::lock_guard lock(mutex_);
    pending_.emplace_back(std::move(key), std::move(*entry));
  } catch (const std::bad_alloc&) {
  }
}

void RecordCache::flush() {
  std::vector<std::pair<std::string, std::string>> pending;
  {
    std::lock_guard lock(mutex_);
    // Swapping under the lock takes the whole queue and leaves pending_ empty, so the write to the
    // store runs without holding the lock.
    pending.swap(pending_);
  }
  try {
    store_->save(pending);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace velquorin
