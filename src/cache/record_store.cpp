// SQLite in write-ahead-log mode: readers never wait for a writer, writers wait for each other
// at most a short while and otherwise skip their write. Entry use times are kept with a
// granularity of an hour, so a warm run repeated within the hour writes nothing.
#include "cache/record_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "cache/private_location.hpp"

namespace velquorin {

namespace {

constexpr int kBusyMilliseconds = 2000;
constexpr std::int64_t kUseGranularitySeconds = 3600;

bool is_damage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void remove_database(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(path + suffix, ignored);
}

// Runs `sql`; the SQLite result code.
int exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Opens and sets up the database at `path`; the result code of the first failing step.
int open_database(const std::string& path, sqlite3** db) {
  *db = nullptr;
  int code = sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code != SQLITE_OK) return code;
  sqlite3_busy_timeout(*db, kBusyMilliseconds);
  // Large pages keep most entries on one page. The store is a cache: a crash may lose recent
  // writes, and damage it leaves is caught by the entries' checksums or by SQLite, then the
  // store is replaced, so nothing is synced to disk.
  for (const char* sql : {"PRAGMA page_size=65536", "PRAGMA journal_mode=WAL",
                          "PRAGMA synchronous=OFF", "PRAGMA journal_size_limit=16777216",
                          "CREATE TABLE IF NOT EXISTS entries(key BLOB PRIMARY KEY, "
                          "used INTEGER NOT NULL, value BLOB NOT NULL)",
                          "CREATE INDEX IF NOT EXISTS entries_by_use ON entries(used)"}) {
    code = exec(*db, sql);
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

// A prepared statement that finalizes itself.
struct Statement {
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* stmt = nullptr;
};

void bind_text(sqlite3_stmt* stmt, int index, std::string_view bytes) {
  sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_STATIC);
}

std::int64_t pragma_number(sqlite3* db, const char* sql) {
  Statement query(db, sql);
  if (query.stmt == nullptr || sqlite3_step(query.stmt) != SQLITE_ROW) return 0;
  return sqlite3_column_int64(query.stmt, 0);
}

}  // namespace

std::unique_ptr<RecordStore> RecordStore::open(const CacheSettings& settings) {
  return open(settings, std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

std::unique_ptr<RecordStore> RecordStore::open(const CacheSettings& settings, std::int64_t now) {
  if (!settings.enabled || settings.directory.empty()) return nullptr;
  // Whatever another user could have planted or may change leaves the cache off.
  if (!prepare_private_folder(settings.directory)) return nullptr;
  const std::string path = (std::filesystem::path(settings.directory) / kRecordStoreFile).string();
  if (!prepare_private_file(path)) return nullptr;
  sqlite3* db = nullptr;
  int code = open_database(path, &db);
  if (is_damage(code)) {
    sqlite3_close(db);
    remove_database(path);
    if (!prepare_private_file(path)) return nullptr;
    code = open_database(path, &db);
  }
  if (code != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<RecordStore> store(new RecordStore(db, path, settings.max_size, now));
  if (store->find_ == nullptr) return nullptr;
  return store;
}

RecordStore::RecordStore(sqlite3* db, std::string path, std::uint64_t max_size, std::int64_t now)
    : db_(db), path_(std::move(path)), max_size_(max_size), now_(now) {
  sqlite3_prepare_v2(db_, "SELECT value, used FROM entries WHERE key=?", -1, &find_, nullptr);
}

RecordStore::~RecordStore() {
  sqlite3_finalize(find_);
  sqlite3_close(db_);
}

std::optional<std::string> RecordStore::find(std::string_view key) {
  bind_text(find_, 1, key);
  std::optional<std::string> entry;
  if (sqlite3_step(find_) == SQLITE_ROW) {
    const void* value = sqlite3_column_blob(find_, 0);
    const int size = sqlite3_column_bytes(find_, 0);
    entry.emplace(static_cast<const char*>(value), static_cast<std::size_t>(size));
    if (sqlite3_column_int64(find_, 1) + kUseGranularitySeconds <= now_) {
      used_keys_.emplace_back(key);
    }
  }
  sqlite3_reset(find_);
  sqlite3_clear_bindings(find_);
  return entry;
}

std::uint64_t RecordStore::used_bytes() {
  const std::int64_t pages =
      pragma_number(db_, "PRAGMA page_count") - pragma_number(db_, "PRAGMA freelist_count");
  return static_cast<std::uint64_t>(pages * pragma_number(db_, "PRAGMA page_size"));
}

void RecordStore::evict(std::uint64_t incoming) {
  const std::uint64_t used = used_bytes();
  if (used + incoming <= max_size_) return;
  // Down to 90 % of the bound, so that the next runs do not evict again at once.
  const std::uint64_t target = max_size_ / 10 * 9;
  std::uint64_t to_free = used + incoming - std::min(target, used + incoming);
  std::vector<std::int64_t> victims;
  {
    Statement oldest(db_,
                     "SELECT rowid, length(key) + length(value) FROM entries "
                     "ORDER BY used, rowid");
    while (to_free > 0 && sqlite3_step(oldest.stmt) == SQLITE_ROW) {
      victims.push_back(sqlite3_column_int64(oldest.stmt, 0));
      const auto size = static_cast<std::uint64_t>(sqlite3_column_int64(oldest.stmt, 1));
      to_free -= std::min(to_free, size);
    }
  }
  Statement remove(db_, "DELETE FROM entries WHERE rowid=?");
  for (std::int64_t rowid : victims) {
    sqlite3_bind_int64(remove.stmt, 1, rowid);
    sqlite3_step(remove.stmt);
    sqlite3_reset(remove.stmt);
  }
}

bool RecordStore::save_in_transaction(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  {
    Statement touch(db_, "UPDATE entries SET used=? WHERE key=?");
    for (const std::string& key : used_keys_) {
      sqlite3_bind_int64(touch.stmt, 1, now_);
      bind_text(touch.stmt, 2, key);
      if (sqlite3_step(touch.stmt) != SQLITE_DONE) return false;
      sqlite3_reset(touch.stmt);
    }
  }
  std::uint64_t incoming = 0;
  for (const auto& [key, entry] : entries)
    incoming += key.size() + entry.size();
  evict(incoming);
  // What does not fit beside the entries kept is left out.
  const std::uint64_t used = used_bytes();
  std::uint64_t room = max_size_ > used ? max_size_ - used : 0;
  Statement insert(db_, "INSERT OR REPLACE INTO entries(key, used, value) VALUES(?, ?, ?)");
  for (const auto& [key, entry] : entries) {
    const std::uint64_t size = key.size() + entry.size();
    if (size > room) continue;
    room -= size;
    bind_text(insert.stmt, 1, key);
    sqlite3_bind_int64(insert.stmt, 2, now_);
    bind_text(insert.stmt, 3, entry);
    if (sqlite3_step(insert.stmt) != SQLITE_DONE) return false;
    sqlite3_reset(insert.stmt);
  }
  return true;
}

void RecordStore::save(const std::vector<std::pair<std::string, std::string>>& entries) {
  if (entries.empty() && used_keys_.empty()) return;
  int code = exec(db_, "BEGIN IMMEDIATE");
  if (code == SQLITE_OK) {
    if (save_in_transaction(entries)) {
      code = exec(db_, "COMMIT");
      if (code == SQLITE_OK) used_keys_.clear();
    } else {
      code = sqlite3_errcode(db_);
    }
    if (code != SQLITE_OK) exec(db_, "ROLLBACK");
  }
  // A damaged database is dropped, so that the next run starts a fresh one.
  if (is_damage(code)) remove_database(path_);
}

}  // namespace velquorin
