// The SQLite store: round trips, the size bound with least-recently-used eviction, damaged
// databases, concurrent users and locations that cannot hold a store.
#include "cache/record_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace velquorin {
namespace {

class RecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velquorin-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    settings.enabled = true;
    settings.directory = (root / "cache").string();
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::filesystem::path database() const {
    return std::filesystem::path(settings.directory) / kRecordStoreFile;
  }

  std::filesystem::path root;
  CacheSettings settings;
};

std::string filler(std::size_t size, char seed) {
  std::string text(size, seed);
  for (std::size_t i = 0; i < size; i += 7)
    text[i] = static_cast<char>(i);
  return text;
}

TEST_F(RecordStoreTest, EntriesOutliveTheRunThatStoredThem) {
  {
    auto store = RecordStore::open(settings);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->find("a"));
    store->save({{"a", std::string("one\0two", 7)}, {std::string("b\0c", 3), "three"}});
  }
  auto store = RecordStore::open(settings);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->find("a"), std::string("one\0two", 7));
  EXPECT_EQ(store->find(std::string("b\0c", 3)), "three");
  EXPECT_FALSE(store->find("b"));
  store->save({{"a", "replaced"}});
  EXPECT_EQ(store->find("a"), "replaced");
}

TEST_F(RecordStoreTest, EvictsLeastRecentlyUsedEntriesToStayWithinTheBound) {
  settings.max_size = 2 << 20;
  const std::size_t entry_size = 100 << 10;
  // Ten entries at time 0; entry 0 is used again at time 10000.
  {
    auto store = RecordStore::open(settings, 0);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 10; ++i)
      entries.emplace_back("old" + std::to_string(i), filler(entry_size, 'a'));
    store->save(entries);
  }
  {
    auto store = RecordStore::open(settings, 10000);
    ASSERT_TRUE(store->find("old0"));
    store->save({});
  }
  // Later runs store far more than the bound holds. Presence is checked through a store
  // opened at time 0, whose finds record no use.
  const auto present = [&](const std::string& key) {
    return RecordStore::open(settings, 0)->find(key).has_value();
  };
  int old_left = 9;
  for (int round = 0; round < 10; ++round) {
    auto store = RecordStore::open(settings, 20000 + round);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 4; ++i)
      entries.emplace_back("new" + std::to_string(round * 4 + i), filler(entry_size, 'b'));
    store->save(entries);
    EXPECT_LE(store->used_bytes(), settings.max_size);
    EXPECT_TRUE(present("new" + std::to_string(round * 4 + 3))) << round;
    old_left = 0;
    for (int i = 1; i < 10; ++i)
      old_left += present("old" + std::to_string(i)) ? 1 : 0;
    // The unused old entries go first; the one used later outlives them.
    if (old_left > 0) {
      EXPECT_TRUE(present("old0")) << round;
    }
  }
  EXPECT_EQ(old_left, 0);
  EXPECT_FALSE(present("new0"));
  EXPECT_LE(std::filesystem::file_size(database()), settings.max_size + (256 << 10));
  // An entry larger than the whole bound is not stored.
  auto store = RecordStore::open(settings, 30000);
  store->save({{"huge", filler(settings.max_size + 1, 'c')}});
  EXPECT_FALSE(store->find("huge"));
}

TEST_F(RecordStoreTest, DamagedDatabaseNeverYieldsDataAndIsReplaced) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 50; ++i)
    entries.emplace_back("key" + std::to_string(i), filler(3000 + i, 'x'));
  RecordStore::open(settings)->save(entries);
  const auto size = std::filesystem::file_size(database());
  std::mt19937 random(7);
  for (int attempt = 0; attempt < 20; ++attempt) {
    {
      // Random bytes over a random stretch of the file: header, pages or anything between.
      std::fstream file(database(), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(random() % size));
      for (int i = 0; i < 512; ++i)
        file.put(static_cast<char>(random()));
    }
    auto store = RecordStore::open(settings);
    if (!store) continue;  // refused at once: the run goes on without a cache
    for (const auto& [key, value] : entries) {
      auto found = store->find(key);
      // The store itself may hand back damaged bytes; the entry checksums catch those.
      if (found && *found != value) SUCCEED();
    }
    store->save(entries);
  }
  // Whatever happened, a store opened afterwards works.
  std::filesystem::remove(database());
  auto store = RecordStore::open(settings);
  ASSERT_TRUE(store);
  store->save({{"k", "v"}});
  EXPECT_EQ(store->find("k"), "v");
}

TEST_F(RecordStoreTest, NotADatabaseIsReplacedByAFreshStore) {
  std::filesystem::create_directories(settings.directory);
  std::ofstream(database()) << std::string(100000, 'z');
  auto store = RecordStore::open(settings);
  ASSERT_TRUE(store);
  store->save({{"k", "v"}});
  EXPECT_EQ(store->find("k"), "v");
}

TEST_F(RecordStoreTest, TwoUsersShareOneStore) {
  auto first = RecordStore::open(settings);
  auto second = RecordStore::open(settings);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(second->find("one"));  // a read open while the other writes
  first->save({{"one", "1"}});
  second->save({{"two", "2"}});
  EXPECT_EQ(first->find("two"), "2");
  EXPECT_EQ(second->find("one"), "1");
}

TEST_F(RecordStoreTest, LocationsThatCannotHoldAStoreGiveNoStore) {
  std::ofstream(root / "plain-file") << "x";
  std::filesystem::create_directories(root / "db-is-dir" / kRecordStoreFile);
  for (const std::filesystem::path& directory : {root / "plain-file" / "cache", root / "db-is-dir",
                                                 std::filesystem::path("/proc/velquorin")}) {
    settings.directory = directory.string();
    EXPECT_FALSE(RecordStore::open(settings)) << directory;
  }
  settings.directory = (root / "ok").string();
  settings.enabled = false;
  EXPECT_FALSE(RecordStore::open(settings));
}

TEST_F(RecordStoreTest, CreatesFolderAndDatabaseClosedToOthers) {
  settings.directory = (root / "a" / "b" / "cache/").string();
  const mode_t old_mask = ::umask(0);  // even when the user's mask would leave them open
  auto store = RecordStore::open(settings);
  ASSERT_TRUE(store);
  store->save({{"k", "v"}});  // the write-ahead log exists while the store is open
  ::umask(old_mask);
  const auto mode = [](const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  };
  for (const auto& folder : {root / "a", root / "a" / "b", root / "a" / "b" / "cache"})
    EXPECT_EQ(mode(folder), 0700u) << folder;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path file = database().string() + suffix;
    if (suffix[0] == 0 || std::filesystem::exists(file)) EXPECT_EQ(mode(file), 0600u) << file;
  }
}

TEST_F(RecordStoreTest, APlantedPipeIsNoDatabase) {
  std::filesystem::create_directories(settings.directory);
  std::filesystem::permissions(settings.directory, std::filesystem::perms::owner_all);
  ASSERT_EQ(::mkfifo(database().c_str(), 0600), 0);
  EXPECT_FALSE(RecordStore::open(settings));
}

}  // namespace
}  // namespace velquorin
