// Runs with the record cache give exactly the output of runs without it: cold, warm, half
// warm, damaged, unwritable, on a full or read-only file system and shared by two runs at once,
// in commit and working-tree mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    repo.write("pkg/latin1.py", "# caf\xe9\ndef legacy():\n    pass\n");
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

    char pattern[] = "/tmp/velquorin-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    caches = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(caches); }

  CommandOutput run_with(const std::string& env, const std::vector<std::string>& args) const {
    return run_velquorin(repo.dir(), args, env);
  }
  std::string cache_env(const std::string& name) const {
    return "VELQUORIN_CACHE_DIR=" + shell_quote((caches / name).string()) + " ";
  }

  TempRepo repo;
  std::filesystem::path caches;
};

void expect_same(const CommandOutput& expected, const CommandOutput& out, const std::string& what) {
  EXPECT_EQ(out.status, expected.status) << what;
  EXPECT_EQ(out.out, expected.out) << what;
  EXPECT_EQ(out.err, expected.err) << what;
}

// Writes random bytes over several stretches of every file of the store.
void damage_store(const std::filesystem::path& dir, unsigned seed) {
  std::mt19937 random(seed);
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    const auto size = std::filesystem::file_size(item.path());
    if (size == 0) continue;
    std::fstream file(item.path(), std::ios::in | std::ios::out | std::ios::binary);
    for (int stretch = 0; stretch < 8; ++stretch) {
      file.seekp(static_cast<std::streamoff>(random() % size));
      for (int i = 0; i < 64; ++i)
        file.put(static_cast<char>(random()));
    }
  }
}

TEST_F(CacheRunsTest, ReportsAreTheSameWhateverTheCacheHolds) {
  const std::vector<std::vector<std::string>> runs = {
      {"base..HEAD", "--detail", "full", "--json", "--allow-parse-errors"},
      {"base", "--detail", "full", "--allow-parse-errors"},
      {"base..HEAD"},  // refused: parse errors, read from the cache on warm runs too
      {"base", "--verbose"},
  };
  std::ofstream(caches / "plain-file") << "x";
  int index = 0;
  for (const auto& args : runs) {
    const std::string what = args.front() + " " + args.back();
    const std::string name = "c" + std::to_string(index++);
    const CommandOutput expected = run_with("VELQUORIN_CACHE=off ", args);
    ASSERT_TRUE(expected.status == 0 || expected.err.find("parse errors") != std::string::npos)
        << expected.err;

    expect_same(expected, run_with(cache_env(name), args), "cold " + what);
    ASSERT_TRUE(std::filesystem::exists(caches / name / kRecordStoreFile));
    expect_same(expected, run_with(cache_env(name), args), "warm " + what);
    damage_store(caches / name, index);
    expect_same(expected, run_with(cache_env(name), args), "damaged " + what);
    expect_same(expected, run_with(cache_env(name), args), "after damage " + what);

    // Half warm: only the base revision's files were cached before.
    const std::string half = name + "-half";
    ASSERT_EQ(run_with(cache_env(half), {"base..base", "--allow-parse-errors"}).status, 0);
    expect_same(expected, run_with(cache_env(half), args), "half warm " + what);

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
  if (testing::run_shell(repo.dir(),
                         "unshare -Urm mount -t tmpfs -o size=4k tmpfs " + shell_quote(dir))
          .status != 0)
    GTEST_SKIP() << "no private mount namespaces with tmpfs mounts here";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"base..HEAD", "--detail", "full", "--allow-parse-errors"},
           {"base", "--json", "--allow-parse-errors"}}) {
    const CommandOutput expected = run_with("VELQUORIN_CACHE=off ", args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    for (const char* options : {"size=4k", "size=136k", "size=200k", "size=300k", "ro"}) {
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
  for (int round = 0; round < 3; ++round) {  // cold, then warm with the use times written
    const std::string one = (caches / "one").string();
    const std::string two = (caches / "two").string();
    std::string command = "export " + cache_env("shared") + "; ";
    for (const std::string& out : {one, two}) {
      command += shell_quote(VELQUORIN_BINARY);
      for (const auto& arg : args)
        command += " " + shell_quote(arg);
      command += " >" + shell_quote(out) + " 2>" + shell_quote(out + ".err") + " & ";
    }
    command += "wait";
    ASSERT_EQ(testing::run_shell(repo.dir(), command).status, 0);
    for (const std::string& out : {one, two}) {
      EXPECT_EQ(testing::read_whole_file(out), expected.out) << round;
      EXPECT_EQ(testing::read_whole_file(out + ".err"), "") << round;
    }
  }
}

TEST_F(CacheRunsTest, AWarmCommitRunReadsNoBlob) {
  const std::vector<std::string> args = {"base..HEAD", "--allow-parse-errors"};
  ASSERT_EQ(run_with(cache_env("warm"), args).status, 0);
  testing::FakeGit git("echo \"$1\" >> \"$(dirname \"$0\")/calls\"\nexec /usr/bin/git \"$@\"");
  ASSERT_EQ(run_with(cache_env("warm"), args).status, 0);
  EXPECT_EQ(testing::read_whole_file(git.dir() / "calls"),
            "rev-parse\ndiff\nls-tree\nls-tree\nls-tree\n");
}

TEST_F(CacheRunsTest, ACachedFileIsNotParsedAgain) {
  // A stored entry for the head's pkg/util.py that names a symbol the file does not hold:
  // when the run shows it, the records came from the cache and not from parsing.
  std::string blob = repo.git("rev-parse HEAD:pkg/util.py");
  blob.pop_back();
  FileRecords records;
  PythonSymbol symbol;
  symbol.path = "pkg/util.py";
  symbol.qualified_name = "from_the_cache";
  symbol.signature_text = "def from_the_cache():";
  symbol.signature = Signature{};
  symbol.body_hash = "0000000000000000";
  symbol.start_line = 1;
  symbol.end_line = 2;
  records.symbols.push_back(symbol);
  const std::uint64_t stamp = record_stamp();
  const std::string key = record_key(stamp, blob, "pkg/util.py");
  CacheSettings settings;
  settings.enabled = true;
  settings.directory = (caches / "forged").string();
  RecordStore::open(settings)->save({{key, *encode_entry(stamp, key, "pkg/util.py", records)}});

  for (const char* range : {"base..HEAD", "base"}) {
    auto out = run_with(cache_env("forged"), {range, "--detail", "full", "--allow-parse-errors"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.out.find("pkg/util.py::from_the_cache"), std::string::npos) << range;
  }
}

}  // namespace
}  // namespace velquorin
