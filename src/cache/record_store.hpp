// The persistent store of cache entries: an SQLite database in the cache folder that
// concurrent runs share, bounded in size with least-recently-used eviction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cache/cache_settings.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace velquorin {

// Name of the database file inside the cache folder.
inline constexpr const char* kRecordStoreFile = "records.sqlite3";

class RecordStore {
 public:
  // Opens the store in `settings.directory`, creating folder and database when missing (mode
  // 0700 and 0600; a damaged database is replaced); nothing when it cannot be opened or
  // created, or when the folder or the database is a symbolic link, belongs to another user or
  // may be written by group or others.
  static std::unique_ptr<RecordStore> open(const CacheSettings& settings);
  // The same, for a run at `now` (seconds since the epoch; entry use times are taken from it).
  static std::unique_ptr<RecordStore> open(const CacheSettings& settings, std::int64_t now);
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // The entry stored under `key`, or nothing (also when the store cannot be read). A found
  // entry counts as used by this run.
  std::optional<std::string> find(std::string_view key);

  // Stores `entries` (key, entry) and the use of the entries found, in one short write,
  // evicting the least recently used entries to stay within the size bound. Gives up
  // silently when the store is busy for long, full, unwritable or damaged.
  void save(const std::vector<std::pair<std::string, std::string>>& entries);

  // Bytes the store's entries take on disk (database pages in use).
  std::uint64_t used_bytes();

 private:
  RecordStore(sqlite3* db, std::string path, std::uint64_t max_size, std::int64_t now);
  bool save_in_transaction(const std::vector<std::pair<std::string, std::string>>& entries);
  void evict(std::uint64_t incoming);

  sqlite3* db_;
  std::string path_;
  std::uint64_t max_size_;
  std::int64_t now_;
  sqlite3_stmt* find_ = nullptr;
  std::vector<std::string> used_keys_;  // found entries whose use is not yet recorded
};

}  // namespace velquorin
