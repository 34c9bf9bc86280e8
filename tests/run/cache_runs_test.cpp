// Runs with the record cache give exactly the output of runs without it: cold, warm, half
// warm, damaged, unwritable, on a full or read-only file system, shared by two runs at once and
// planted by another user, in commit and working-tree mode.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "cache/cache_settings.hpp"
#include "cache/record_codec.hpp"
#include "cache/record_stamp.hpp"
#include "cache/record_store.hpp"
#include "git/fake_git.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::run_velquorin;
using testing::shell_quote;
using testing::TempRepo;

// Base (tagged "base") and head differ by signature edits, a rename, a deleted file and a changed
// test, and pkg/broken.py never parses; the working tree adds one edit and one untracked file on
// top.
class CacheRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/util.py",
               "class Service:\n"
               "    def start(self, retries: int = 3) -> bool:\n"
               "        for _ in range(retries):\n"
               "            if self.ok() and not self.busy:\n"
               "                return True\n"
               "        return False\n"
               "\n"
               "\n"
               "def slugify(text, sep='-'):\n"
               "    return sep.join(text.split())\n");
    repo.write("pkg/app.py",
               "from .util import slugify, Service\n"
               "import os.path\n"
               "\n"
               "\n"
               "def main():\n"
               "    Service().start()\n"
               "    return slugify(os.path.basename('a b'))\n");
    repo.write("pkg/old_name.py", "def moved():\n    return 1\n");
    // The 0xe9 byte is not valid UTF-8 on its own, so the file cannot be read as plain UTF-8 text.
    repo.write("pkg/latin1.py", "# caf\xe9\ndef legacy():\n    pass\n");
    // This syntax error makes every run without --allow-parse-errors fail, which the refused run
    // below relies on.
    repo.write("pkg/broken.py", "def broken(:\n    pass\n");
    repo.write("tests/test_util.py",
               "from pkg.util import slugify\n\n\ndef test_slugify():\n"
               "    assert slugify('a b') == 'a-b'\n");
    repo.commit("base");
    repo.git("tag base");
    repo.write("pkg/util.py",
               "class Service:\n"
               "    def start(self, retries: int = 5, *, wait=False) -> bool:\n"
               "        return any(self.ok() for _ in range(retries))\n"
               "\n"
               "\n"
               "def slugify(text, sep='-', lower=True):\n"
               "    if lower:\n"
               "        text = text.lower()\n"
               "    return sep.join(text.split())\n");
    // git mv stages the rename, so the head commit holds pkg/new_name.py in place of
    // pkg/old_name.py.
    repo.git("mv pkg/old_name.py pkg/new_name.py");
    repo.remove("pkg/latin1.py");
    repo.write("tests/test_util.py",
               "from pkg.util import slugify\n\n\ndef test_slugify():\n"
               "    assert slugify('A b', lower=True) == 'a-b'\n");
    repo.commit("head");
    // Working-tree mode also sees an edit and an untracked file.
    repo.write("pkg/app.py",
               "from .util import slugify\n\n\ndef main():\n    return slugify('x', '+')\n");
    repo.write("pkg/fresh.py", "def fresh(a, b):\n    return a or b\n");

    // Each test gets its own folder of cache folders; a failed mkdtemp stops the test in SetUp.
    char pattern[] = "/tmp/velquorin-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    caches = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(caches); }

  // `env` is put in front of the command, so it may hold variable settings or a wrapper command,
  // ending in a space.
  CommandOutput run_with(const std::string& env, const std::vector<std::string>& args) const {
    return run_velquorin(repo.dir(), args, env);
  }
  std::string cache_env(const std::string& name) const {
    // Points the run at a subfolder of `caches`; each name gives a separate store.
    return "VELQUORIN_CACHE_DIR=" + shell_quote((caches / name).string()) + " ";
  }

  TempRepo repo;
  std::filesystem::path caches;
};

// A run must match the cache-less run in status, standard output and error output alike.
void expect_same(const CommandOutput& expected, const CommandOutput& out, const std::string& what) {
  EXPECT_EQ(out.status, expected.status) << what;
  EXPECT_EQ(out.out, expected.out) << what;
  EXPECT_EQ(out.err, expected.err) << what;
}

// Writes random bytes over several stretches of every file of the store.
void damage_store(const std::filesystem::path& dir, unsigned seed) {
  // Seeded per argument set, so the damage is the same on every test run.
  std::mt19937 random(seed);
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    const auto size = std::filesystem::file_size(item.path());
    // Empty files are skipped; an offset taken modulo a size of zero would divide by zero.
    if (size == 0) continue;
    std::fstream file(item.path(), std::ios::in | std::ios::out | std::ios::binary);
    for (int stretch = 0; stretch < 8; ++stretch) {
      // Writes 64 random bytes at a random offset, eight times per file.
      file.seekp(static_cast<std::streamoff>(random() % size));
      for (int i = 0; i < 64; ++i)
        file.put(static_cast<char>(random()));
    }
  }
}

// Every argument set is first run with the cache switched off; every cache state must reproduce
// that output exactly.
TEST_F(CacheRunsTest, ReportsAreTheSameWhateverTheCacheHolds) {
  const std::vector<std::vector<std::string>> runs = {
      {"base..HEAD", "--detail", "full", "--json", "--allow-parse-errors"},
      {"base", "--detail", "full", "--allow-parse-errors"},
      {"base..HEAD"},  // refused: parse errors, read from the cache on warm runs too
      {"base", "--verbose"},
  };
  // A regular file, so a cache folder named beneath it can never be created.
  std::ofstream(caches / "plain-file") << "x";
  int index = 0;
  for (const auto& args : runs) {
    const std::string what = args.front() + " " + args.back();
    const std::string name = "c" + std::to_string(index++);
    const CommandOutput expected = run_with("VELQUORIN_CACHE=off ", args);
    // The baseline either succeeds or is the parse-error refusal of the third argument set.
    ASSERT_TRUE(expected.status == 0 || expected.err.find("parse errors") != std::string::npos)
        << expected.err;

    expect_same(expected, run_with(cache_env(name), args), "cold " + what);
    // The cold run must have created the store, or the warm run would test nothing.
    ASSERT_TRUE(std::filesystem::exists(caches / name / kRecordStoreFile));
    expect_same(expected, run_with(cache_env(name), args), "warm " + what);
    // `index` was already incremented above, so the seeds run 1 to 4, one per argument set.
    damage_store(caches / name, index);
    expect_same(expected, run_with(cache_env(name), args), "damaged " + what);
    // A second run after the damage checks that whatever the damaged run left behind is also
    // harmless.
    expect_same(expected, run_with(cache_env(name), args), "after damage " + what);

    // Half warm: only the base revision's files were cached before.
    const std::string half = name + "-half";
    // "base..base" reads only the base revision, so the store holds none of the head's or the
    // working tree's files.
    ASSERT_EQ(run_with(cache_env(half), {"base..base", "--allow-parse-errors"}).status, 0);
    expect_same(expected, run_with(cache_env(half), args), "half warm " + what);

    // Three unusable caches: a folder under a regular file, one under /proc, and no variable from
    // which a cache folder could be found.
    for (const std::string& env :
         {"VELQUORIN_CACHE_DIR=" + shell_quote((caches / "plain-file" / "c").string()) + " ",
          std::string("VELQUORIN_CACHE_DIR=/proc/velquorin "),
          std::string("env -u HOME -u XDG_CACHE_HOME -u VELQUORIN_CACHE_DIR ")}) {
      expect_same(expected, run_with(env, args), "unusable " + env + what);
    }
  }
}

// A cache folder on a file system that fills up at some point of the run (when the store is
// created, or while the entries are written) or that is mounted read-only. Each run gets a
// private mount namespace of its own, so nothing outside the run sees the mount.
TEST_F(CacheRunsTest, AFullOrReadOnlyFileSystemLeavesTheReportAsItIs) {
  const std::string dir = (caches / "mounted").string();
  std::filesystem::create_directories(dir);
  // Probes whether a user namespace can mount tmpfs here; if not, the test is skipped rather than
  // failed.
  if (testing::run_shell(repo.dir(),
                         "unshare -Urm mount -t tmpfs -o size=4k tmpfs " + shell_quote(dir))
          .status != 0)
    GTEST_SKIP() << "no private mount namespaces with tmpfs mounts here";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"base..HEAD", "--detail", "full", "--allow-parse-errors"},
           {"base", "--json", "--allow-parse-errors"}}) {
    const CommandOutput expected = run_with("VELQUORIN_CACHE=off ", args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    // mode=0700: the mount's root is the cache folder, which must be closed to others.
    for (const char* options : {"size=4k,mode=0700", "size=136k,mode=0700", "size=200k,mode=0700",
                                "size=300k,mode=0700", "ro,mode=0700"}) {
      // The mount is made inside the namespace; the binary and its arguments follow as $0 "$@".
      const std::string env = "VELQUORIN_CACHE_DIR=" + shell_quote(dir) + " unshare -Urm sh -c " +
                              shell_quote(std::string("mount -t tmpfs -o ") + options +
                                          " tmpfs \"$VELQUORIN_CACHE_DIR\" && "
                                          "exec \"$0\" \"$@\"") +
                              " ";
      expect_same(expected, run_with(env, args), std::string(options) + " " + args.front());
    }
  }
}

TEST_F(CacheRunsTest, TwoRunsAtOnceShareOneCache) {
  const std::vector<std::string> args = {"base", "--detail", "full", "--allow-parse-errors"};
  const CommandOutput expected = run_with("VELQUORIN_CACHE=off ", args);
  ASSERT_EQ(expected.status, 0) << expected.err;
  // The same shared folder is used in all rounds, so only the first round starts cold.
  for (int round = 0; round < 3; ++round) {  // cold, then warm with the use times written
    const std::string one = (caches / "one").string();
    const std::string two = (caches / "two").string();
    // Exported so both background processes see the same cache folder.
    std::string command = "export " + cache_env("shared") + "; ";
    for (const std::string& out : {one, two}) {
      command += shell_quote(VELQUORIN_BINARY);
      for (const auto& arg : args)
        command += " " + shell_quote(arg);
      // Both processes start in the background with separate output files, and wait collects them,
      // so they run at the same time.
      command += " >" + shell_quote(out) + " 2>" + shell_quote(out + ".err") + " & ";
    }
    command += "wait";
    ASSERT_EQ(testing::run_shell(repo.dir(), command).status, 0);
    for (const std::string& out : {one, two}) {
      // Each run's output must equal the cache-less run, with nothing on error output.
      EXPECT_EQ(testing::read_whole_file(out), expected.out) << round;
      EXPECT_EQ(testing::read_whole_file(out + ".err"), "") << round;
    }
  }
}

// The first run fills the cache; the second, logged through the fake git, must answer from it.
TEST_F(CacheRunsTest, AWarmCommitRunReadsNoBlob) {
  const std::vector<std::string> args = {"base..HEAD", "--allow-parse-errors"};
  ASSERT_EQ(run_with(cache_env("warm"), args).status, 0);
  testing::FakeGit git("echo \"$1\" >> \"$(dirname \"$0\")/calls\"\nexec /usr/bin/git \"$@\"");
  ASSERT_EQ(run_with(cache_env("warm"), args).status, 0);
  // No cat-file call: every blob's records came from the store, and only the listings were read.
  EXPECT_EQ(testing::read_whole_file(git.dir() / "calls"),
            "rev-parse\ndiff\nls-tree\nls-tree\nls-tree\n");
}

// Stores, in the cache folder `dir`, an entry for the head's pkg/util.py that names a symbol
// the file does not hold: a run that shows it took the records from that store.
void forge_store(const TempRepo& repo, const std::filesystem::path& dir) {
  // The entry is keyed by the head's blob id of pkg/util.py; pop_back drops git's trailing
  // newline.
  std::string blob = repo.git("rev-parse HEAD:pkg/util.py");
  blob.pop_back();
  FileRecords records;
  PythonSymbol symbol;
  symbol.path = "pkg/util.py";
  symbol.qualified_name = "from_the_cache";
  symbol.signature_text = "def from_the_cache():";
  symbol.signature = Signature{};
  // Placeholder fields; only the symbol's name has to show up in the report.
  symbol.body_hash = "0000000000000000";
  symbol.start_line = 1;
  symbol.end_line = 2;
  records.symbols.push_back(symbol);
  const std::uint64_t stamp = record_stamp();
  // Stamp, blob id and path make the key, so a run reading that blob at that path looks up exactly
  // this entry.
  const std::string key = record_key(stamp, blob, "pkg/util.py");
  CacheSettings settings;
  settings.enabled = true;
  settings.directory = dir.string();
  // Writes the one encoded entry under its key into a store opened at `dir`.
  RecordStore::open(settings)->save({{key, *encode_entry(stamp, key, "pkg/util.py", records)}});
}

TEST_F(CacheRunsTest, ACachedFileIsNotParsedAgain) {
  forge_store(repo, caches / "forged");
  // The working tree leaves pkg/util.py as in the head, so its blob and key are the same in both
  // modes.
  for (const char* range : {"base..HEAD", "base"}) {
    auto out = run_with(cache_env("forged"), {range, "--detail", "full", "--allow-parse-errors"});
    EXPECT_EQ(out.status, 0) << out.err;
    // Only the forged entry holds this name, so seeing it proves the file was not parsed again.
    EXPECT_NE(out.out.find("pkg/util.py::from_the_cache"), std::string::npos) << range;
  }
}

// Every file, folder and link under `root` with its contents or target.
std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
  // Keyed by relative path; folders are marked "folder", links by their target, files by their
  // contents.
  std::map<std::string, std::string> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = item.path().lexically_relative(root).string();
    if (item.is_symlink()) {
      tree[rel] = "link to " + std::filesystem::read_symlink(item.path()).string();
    } else if (item.is_regular_file()) {
      tree[rel] = testing::read_whole_file(item.path());
    } else {
      tree[rel] = "folder";
    }
  }
  return tree;
}

// A cache folder or database that another user could have planted or may change is not
// used: the report is the one without a cache (the forged entry never shows), and nothing is
// written there or created through a link.
TEST_F(CacheRunsTest, ACacheOthersCouldHavePlantedIsLeftOff) {
  // Only root can chown a file to another user.
  const bool root_user = ::geteuid() == 0;
  const passwd* nobody = ::getpwnam("nobody");
  // Falls back to 65534 when there is no "nobody" account.
  const uid_t other = nobody != nullptr ? nobody->pw_uid : 65534;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    bool needs_root;
    // Prepares the case under `dir`; the cache folder to use, relative to `dir`.
    std::function<std::string(const fs::path& dir)> plant;
  };
  const std::vector<Case> cases = {
      {"folder of another user", true,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "cache");
         // Both the folder and the store file go to the other user.
         EXPECT_EQ(::chown((dir / "cache").c_str(), other, -1), 0);
         EXPECT_EQ(::chown((dir / "cache" / kRecordStoreFile).c_str(), other, -1), 0);
         return std::string("cache");
       }},
      {"folder writable by group", false,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "cache");
         // Adds group write to the folder, leaving its other bits.
         fs::permissions(dir / "cache", fs::perms::group_write, fs::perm_options::add);
         return std::string("cache");
       }},
      {"folder writable by anyone, sticky", false,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "cache");
         // Replaces the folder's bits with full access for everyone plus the sticky bit.
         fs::permissions(dir / "cache", fs::perms::all | fs::perms::sticky_bit);
         return std::string("cache");
       }},
      {"database of another user", true,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "cache");
         EXPECT_EQ(::chown((dir / "cache" / kRecordStoreFile).c_str(), other, -1), 0);
         return std::string("cache");
       }},
      {"database writable by group", false,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "cache");
         fs::permissions(dir / "cache" / kRecordStoreFile, fs::perms::group_write,
                         fs::perm_options::add);
         return std::string("cache");
       }},
      {"folder is a link", false,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "planted");
         // The cache folder is a link to a folder that holds a forged store.
         fs::create_directory_symlink(dir / "planted", dir / "cache");
         return std::string("cache");
       }},
      {"folder is a link, named with a trailing slash", false,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "planted");
         fs::create_directory_symlink(dir / "planted", dir / "cache");
         // The trailing slash makes the path resolve through the link.
         return std::string("cache/");
       }},
      {"database is a link to another store", false,
       [&](const fs::path& dir) {
         forge_store(repo, dir / "planted");
         fs::create_directory(dir / "cache");
         // The folder is real, but its store file is a link into the planted store.
         fs::create_symlink(dir / "planted" / kRecordStoreFile, dir / "cache" / kRecordStoreFile);
         return std::string("cache");
       }},
      {"database is a dangling link", false,
       [&](const fs::path& dir) {
         fs::create_directory(dir / "cache");
         // The link points to a file that does not exist; a run that wrote through it would create
         // target.sqlite3, which the tree check catches.
         fs::create_symlink(dir / "target.sqlite3", dir / "cache" / kRecordStoreFile);
         return std::string("cache");
       }},
  };
  const std::vector<std::vector<std::string>> runs = {
      {"base..HEAD", "--detail", "full", "--allow-parse-errors"},
      {"base", "--detail", "full", "--json", "--allow-parse-errors"}};
  // Cache-less baselines, one for each argument set, taken once for all cases.
  std::vector<CommandOutput> expected;
  for (const auto& args : runs) {
    expected.push_back(run_with("VELQUORIN_CACHE=off ", args));
    ASSERT_EQ(expected.back().status, 0) << expected.back().err;
  }
  int index = 0;
  for (const Case& c : cases) {
    // Root-only cases are skipped when the tests run as any other user.
    if (c.needs_root && !root_user) continue;  // only root can give a file to another user
    const fs::path dir = caches / ("planted-" + std::to_string(index++));
    fs::create_directory(dir);
    const std::string folder = c.plant(dir);
    // Snapshot taken before the runs, to show afterwards that they changed nothing under `dir`.
    const auto before = tree_of(dir);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::string env = "VELQUORIN_CACHE_DIR=" + shell_quote((dir / folder).string()) + " ";
      expect_same(expected[i], run_with(env, runs[i]), c.name + (" " + runs[i].front()));
    }
    // The whole tree must match: no file written or created, and no link followed to write.
    EXPECT_EQ(tree_of(dir), before) << c.name;
  }
}

}  // namespace
}  // namespace velquorin
