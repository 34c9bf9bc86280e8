// The record cache as a run uses it: looks up the records of file versions by content id and
// path, and collects the records of parsed files to store them in one write at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cache/cache_settings.hpp"
#include "cache/file_records.hpp"
#include "cache/record_store.hpp"

namespace velquorin {

class RecordCache {
 public:
  // The cache the settings ask for; nothing when it is off or cannot be opened.
  static std::unique_ptr<RecordCache> open(const CacheSettings& settings);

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

  // Stores what was queued, and the use of what was found. Once, after the last `find`.
  void flush();

 private:
  explicit RecordCache(std::unique_ptr<RecordStore> store);

  std::unique_ptr<RecordStore> store_;
  std::uint64_t stamp_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> pending_;  // (key, entry)
};

}  // namespace velquorin
