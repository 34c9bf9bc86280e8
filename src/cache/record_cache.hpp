// The record cache as a run uses it: looks up the records of file versions by content id and
// path, in the local store and then in the shared remote tier, and collects the records of
// parsed files to store them in one write at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cache/cache_settings.hpp"
#include "cache/file_records.hpp"
#include "cache/record_store.hpp"
#include "cache/remote_settings.hpp"
#include "cache/remote_tier.hpp"

namespace velquorin {

// One file version to look up: its contents' id, its path and where its relative imports
// climb from (see record_key).
struct CacheLookup {
  std::string_view content_id;
  std::string_view path;
  std::string_view import_path;
};

class RecordCache {
 public:
  // The cache the settings ask for; nothing when it is off or cannot be opened.
  static std::unique_ptr<RecordCache> open(const CacheSettings& settings);
  // The same with the remote tier `remote` asks for behind the local store (or in place of
  // it when that is off).
  static std::unique_ptr<RecordCache> open(const CacheSettings& settings,
                                           const RemoteSettings& remote);

  // Whether `prefetch` may find anything the local store lacks.
  bool has_remote() const { return remote_ != nullptr; }

  // Asks the remote tier, in a few round-trips, for the entries of the file versions
  // `wanted` that the local store lacks; `find` then gives them, and they are copied into
  // the local store. From the thread that calls `find`.
  void prefetch(const std::vector<CacheLookup>& wanted);

  // The intact stored entry of the file `path` with contents `content_id`, or nothing. From
  // one thread at a time. `import_path`, when not empty, is where the file's relative imports
  // climb from (see record_key).
  std::optional<std::string> find(std::string_view content_id, std::string_view path,
                                  std::string_view import_path = {});

  // The records of an entry that `find` gave; nothing if it cannot be decoded. Any thread.
  std::optional<FileRecords> decode(std::string_view content_id, std::string_view path,
                                    std::string_view entry,
                                    std::string_view import_path = {}) const;

  // Queues the records of a parsed file for storing. Any thread.
  void remember(std::string_view content_id, std::string_view path, const FileRecords& records,
                std::string_view import_path = {});

  // Stores what was queued, and the use of what was found, locally; and what was parsed in
  // the remote tier. Once, after the last `find`.
  void flush();

 private:
  RecordCache(std::unique_ptr<RecordStore> store, std::unique_ptr<RemoteTier> remote);

  std::unique_ptr<RecordStore> store_;  // nothing when only the remote tier is on
  std::unique_ptr<RemoteTier> remote_;
  std::unordered_map<std::string, std::string> prefetched_;   // key -> intact entry
  std::vector<std::pair<std::string, std::string>> fetched_;  // remote hits, for the local store
  std::uint64_t stamp_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> pending_;  // (key, entry)
};

}  // namespace velquorin
