// Runs with the record cache's remote tier in a real redis-server give exactly the output of
// runs without it: with the tier cold, warm, half warm or off, and when the server is absent,
// killed or paused mid-run, full, a read-only replica, refuses the credentials or the database, or
// holds forged entries. In read-only mode nothing is written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "cache/entry_tag.hpp"
#include "cache/record_codec.hpp"
#include "cache/record_stamp.hpp"
#include "cache/remote_tier.hpp"
#include "git/fake_git.hpp"
#include "support/redis_server.hpp"
#include "support/scripted_redis.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::RedisCommands;
using testing::RedisServer;
using testing::run_velquorin;
using testing::ScriptedRedis;
using testing::shell_quote;
using testing::TempRepo;

// Builds one repository per test, with commits tagged base and head, an untracked file in the
// working tree, and a temporary folder that holds one local cache folder per run.
class RemoteCacheRunsTest : public ::testing::Test {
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
               "from .util import slugify, Service\n\n\ndef main():\n"
               "    Service().start()\n    return slugify('a b')\n");
    repo.write("pkg/old_name.py", "def moved():\n    return 1\n");
    // Broken in both commits, so every run needs --allow-parse-errors or is refused, as the third
    // entry of kRuns is.
    repo.write("pkg/broken.py", "def broken(:\n    pass\n");
    repo.write("tests/test_util.py",
               "from pkg.util import slugify\n\n\ndef test_slugify():\n"
               "    assert slugify('a b') == 'a-b'\n");
    repo.commit("base");
    // The tag lets the runs name the first commit as base.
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
    // Moving the file gives the head commit a rename for the diff to find.
    repo.git("mv pkg/old_name.py pkg/new_name.py");
    repo.write("tests/test_util.py",
               "from pkg.util import slugify\n\n\ndef test_slugify():\n"
               "    assert slugify('A b', lower=True) == 'a-b'\n");
    repo.commit("head");
    // Untracked, so only runs that compare base with the working tree see it.
    repo.write("pkg/fresh.py", "def fresh(a, b):\n    return a or b\n");

    char pattern[] = "/tmp/velquorin-caches-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    caches = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(caches); }

  // A run with a local cache of its own in `local` (a fresh one unless named again) and the
  // remote tier at `url`; `extra` adds variables.
  CommandOutput run_with(const std::string& local, const std::string& url,
                         const std::vector<std::string>& args,
                         const std::string& extra = "") const {
    // An empty url leaves VELQUORIN_REMOTE_CACHE unset, so the run uses its local cache alone.
    std::string env = "VELQUORIN_CACHE_DIR=" + shell_quote((caches / local).string()) + " ";
    if (!url.empty()) env += "VELQUORIN_REMOTE_CACHE=" + shell_quote(url) + " ";
    return run_velquorin(repo.dir(), args, env + extra);
  }
  CommandOutput expected_for(const std::vector<std::string>& args) const {
    // The reference output: no local cache and no remote tier.
    return run_velquorin(repo.dir(), args, "VELQUORIN_CACHE=off ");
  }
  // Names local0, local1 and so on; a new name is an empty folder, so no earlier run's local cache
  // can serve the run.
  std::string fresh_local() { return "local" + std::to_string(locals++); }

  TempRepo repo;
  std::filesystem::path caches;
  int locals = 0;
};

// Stderr is compared too: with the verbose switch off, the tier must add no line of its own.
void expect_same(const CommandOutput& expected, const CommandOutput& out, const std::string& what) {
  EXPECT_EQ(out.status, expected.status) << what;
  EXPECT_EQ(out.out, expected.out) << what;
  EXPECT_EQ(out.err, expected.err) << what;
}

// One range with full detail as JSON, one single revision compared with the working tree, and one
// range refused for its parse errors; labels use the first and last argument.
const std::vector<std::vector<std::string>> kRuns = {
    {"base..HEAD", "--detail", "full", "--json", "--allow-parse-errors"},
    {"base", "--detail", "full", "--allow-parse-errors"},
    {"base..HEAD"},  // refused: parse errors
};

TEST_F(RemoteCacheRunsTest, ReportsAreTheSameWithTheTierColdWarmHalfWarmOrOff) {
  RedisServer redis;
  // Each case runs once without a signing key and once with one, the prefix added to every run of
  // the tier.
  for (const std::string secret : {"", "VELQUORIN_REMOTE_CACHE_KEY=s3cret "}) {
    for (const auto& args : kRuns) {
      const std::string what = secret + args.front() + " " + args.back();
      const CommandOutput expected = expected_for(args);
      // The reference is either a report or the refusal for parse errors; anything else makes the
      // comparisons meaningless.
      ASSERT_TRUE(expected.status == 0 || expected.err.find("parse errors") != std::string::npos);
      // FLUSHALL empties every database of the server, so the next run finds nothing.
      ASSERT_EQ(redis.cli("FLUSHALL").status, 0);
      expect_same(expected, run_with(fresh_local(), redis.url(), args, secret), "cold " + what);
      // dbsize returns the text redis-cli prints, newline included; anything but "0\n" means the
      // cold run stored entries.
      EXPECT_NE(redis.dbsize(), "0\n") << what;
      expect_same(expected, run_with(fresh_local(), redis.url(), args, secret), "warm " + what);
      // Local copies of remote hits serve the next run on that machine.
      const std::string local = fresh_local();
      expect_same(expected, run_with(local, redis.url(), args, secret), "warm again " + what);
      expect_same(expected, run_with(local, "", args), "local copy " + what);

      ASSERT_EQ(redis.cli("FLUSHALL").status, 0);
      // After another flush, a run over base..base stores only what that run needs, so the next
      // run finds some of its entries and computes the rest.
      ASSERT_EQ(run_with(fresh_local(), redis.url(), {"base..base", "--allow-parse-errors"}, secret)
                    .status,
                0);
      expect_same(expected, run_with(fresh_local(), redis.url(), args, secret),
                  "half warm " + what);
      // Only the remote tier, the local cache off.
      expect_same(expected,
                  run_velquorin(repo.dir(), args,
                                "VELQUORIN_CACHE=off VELQUORIN_REMOTE_CACHE=" +
                                    shell_quote(redis.url()) + " " + secret),
                  "remote only " + what);
    }
  }
}

TEST_F(RemoteCacheRunsTest, AFreshLocalCacheWithAWarmTierReadsNoBlob) {
  RedisServer redis;
  const std::vector<std::string> args = {"base..HEAD", "--allow-parse-errors"};
  ASSERT_EQ(run_with(fresh_local(), redis.url(), args).status, 0);
  // The script appends the first argument of each git call to a file beside itself, then hands
  // over to the real git.
  testing::FakeGit git("echo \"$1\" >> \"$(dirname \"$0\")/calls\"\nexec /usr/bin/git \"$@\"");
  const CommandOutput out =
      run_with(fresh_local(), redis.url(), args, "VELQUORIN_REMOTE_CACHE_VERBOSE=1 ");
  ASSERT_EQ(out.status, 0) << out.err;
  // The exact calls, with no cat-file: no file's contents were read through git, so every record
  // came from the tier.
  EXPECT_EQ(testing::read_whole_file(git.dir() / "calls"),
            "rev-parse\ndiff\nls-tree\nls-tree\nls-tree\n");
  // One line of counts: everything asked for was found, in a round-trip per snapshot.
  EXPECT_NE(out.err.find("velquorin: remote cache: 3 round-trips"), std::string::npos) << out.err;
  // Any skipped message would mean the run gave up on the tier.
  EXPECT_EQ(out.err.find("skipped"), std::string::npos) << out.err;

  // The working tree's files too, asked for once read.
  ASSERT_EQ(run_with(fresh_local(), redis.url(), {"base", "--allow-parse-errors"}).status, 0);
  const CommandOutput worktree =
      run_with(fresh_local(), redis.url(), {"base", "--allow-parse-errors"},
               "VELQUORIN_REMOTE_CACHE_VERBOSE=1 ");
  // Captures found and asked counts, as in " 12 of 12 entries found, 0 written"; equal counts mean
  // every lookup hit.
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(worktree.err, counts,
                                std::regex(" (\\d+) of (\\d+) entries found, 0 written")))
      << worktree.err;
  EXPECT_EQ(counts[1], counts[2]) << worktree.err;
}

TEST_F(RemoteCacheRunsTest, AnUnusableTierLeavesTheReportAsItIs) {
  // A password-protected server whose socket the credential and database cases use.
  RedisServer guarded({"--requirepass", "right"});
  const std::string socket = guarded.socket();
  struct Case {
    const char* what;
    std::string url;
    std::string skipped;  // what the verbose line says
  };
  // The cases fail at different steps: connecting, authenticating, selecting the database, reading
  // the variable.
  const Case cases[] = {
      {"no server", "redis+unix://" + (caches / "none.sock").string(), "cannot connect"},
      {"no server on the port", "redis://127.0.0.1:1", "cannot connect"},
      {"no password", "redis+unix://" + socket, "NOAUTH"},
      {"wrong password", "redis+unix://:wrong@" + socket, "WRONGPASS"},
      {"wrong user", "redis+unix://ci:right@" + socket, "WRONGPASS"},
      {"wrong database", "redis+unix://:right@" + socket + "?db=99", "DB index is out of range"},
      {"not a URL", "localhost:6379", "invalid VELQUORIN_REMOTE_CACHE"},
  };
  for (const auto& args : kRuns) {
    const CommandOutput expected = expected_for(args);
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + " " + args.front();
      // The quiet run must match the reference; the verbose run keeps the same stdout and only
      // adds its reason on stderr.
      expect_same(expected, run_with(fresh_local(), c.url, args), what);
      const CommandOutput verbose =
          run_with(fresh_local(), c.url, args, "VELQUORIN_REMOTE_CACHE_VERBOSE=1 ");
      EXPECT_EQ(verbose.out, expected.out) << what;
      EXPECT_NE(verbose.err.find("velquorin: remote cache: skipped: "), std::string::npos)
          << what << verbose.err;
      EXPECT_NE(verbose.err.find(c.skipped), std::string::npos) << what << verbose.err;
    }
  }
  // No case had both the right password and a valid database, so the guarded server stayed empty.
  EXPECT_EQ(guarded.dbsize(), "0\n");
}

TEST_F(RemoteCacheRunsTest, AServerKilledOrPausedMidRunLeavesTheReportAsItIs) {
  const std::vector<std::string> args = {"base..HEAD", "--detail", "full", "--allow-parse-errors"};
  const CommandOutput expected = expected_for(args);
  ASSERT_EQ(expected.status, 0) << expected.err;
  // The first blob read comes after the base snapshot's lookup: the server goes away (or
  // stops answering) between two exchanges of one connection.
  for (const char* signal : {"KILL", "STOP"}) {
    RedisServer redis;
    // When git is called with cat-file, the script first signals the server: KILL ends it, STOP
    // freezes it with the connection still open, so the run can only time out.
    testing::FakeGit git(std::string("[ \"$1\" = cat-file ] && kill -") + signal + " " +
                         std::to_string(redis.pid()) + "\nexec /usr/bin/git \"$@\"");
    const CommandOutput out =
        run_with(fresh_local(), redis.url(), args, "VELQUORIN_REMOTE_CACHE_VERBOSE=1 ");
    EXPECT_EQ(out.status, 0) << signal;
    EXPECT_EQ(out.out, expected.out) << signal;
    EXPECT_NE(out.err.find("velquorin: remote cache: skipped: lookup failed: "), std::string::npos)
        << out.err;
    if (std::string(signal) == "STOP") {
      EXPECT_NE(out.err.find("timed out"), std::string::npos) << out.err;
    }
    // Quiet without the verbose switch.
    expect_same(expected, run_with(fresh_local(), redis.url(), args), signal);
  }
}

TEST_F(RemoteCacheRunsTest, AFullOrReadOnlyServerLeavesTheReportAsItIs) {
  const std::vector<std::string> args = {"base", "--detail", "full", "--allow-parse-errors"};
  const CommandOutput expected = expected_for(args);
  ASSERT_EQ(expected.status, 0) << expected.err;
  // Far below what the entries need: with eviction most are dropped again at once (later
  // runs are half warm), without it every write is refused.
  for (const char* policy : {"allkeys-lru", "volatile-ttl", "noeviction"}) {
    // A limit of 1 byte: the two evicting policies drop entries at once, noeviction refuses each
    // write; three rounds let later runs meet what earlier ones left.
    RedisServer redis({"--maxmemory", "1", "--maxmemory-policy", policy});
    for (int round = 0; round < 3; ++round) {
      expect_same(expected, run_with(fresh_local(), redis.url(), args),
                  std::string(policy) + " round " + std::to_string(round));
    }
  }
  // A read-only replica (of a master that is not there) serves reads and refuses writes.
  RedisServer replica({"--replicaof", "127.0.0.1", "1"});
  // The replica answers reads but refuses the run's writes.
  expect_same(expected, run_with(fresh_local(), replica.url(), args), "replica");
  const CommandOutput verbose =
      run_with(fresh_local(), replica.url(), args, "VELQUORIN_REMOTE_CACHE_VERBOSE=1 ");
  EXPECT_EQ(verbose.out, expected.out);
  EXPECT_NE(verbose.err.find("skipped: write refused: READONLY"), std::string::npos) << verbose.err;
}

TEST_F(RemoteCacheRunsTest, EntriesWithoutAValidTagAreIgnoredWhenAKeyIsSet) {
  // A forged entry for the head's pkg/util.py naming a symbol that the file does not hold:
  // when the report shows it, the run took the entry.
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
  // The same stamp, blob and path the run computes for the head's pkg/util.py, so its lookup asks
  // for exactly this key.
  const std::uint64_t stamp = record_stamp();
  const std::string key = record_key(stamp, blob, "pkg/util.py");
  // encode_entry returns an optional; it is taken as present here.
  const std::string entry = *encode_entry(stamp, key, "pkg/util.py", records);

  const std::vector<std::string> args = {"base..HEAD", "--detail", "full", "--allow-parse-errors"};
  const CommandOutput expected = expected_for(args);
  ASSERT_EQ(expected.status, 0) << expected.err;
  const std::string with_key = "VELQUORIN_REMOTE_CACHE_KEY=right ";
  // signer absent means unsigned; reader is the environment prefix of the run; taken says whether
  // the report must show the forged symbol.
  struct Case {
    const char* what;
    std::optional<std::string> signer;
    std::string reader;
    bool taken;
  };
  const Case cases[] = {
      {"unsigned, read with a key", std::nullopt, with_key, false},
      {"signed with another key", "wrong", with_key, false},
      {"signed with the key", "right", with_key, true},
      // Without a key nothing can be checked: the entry's own checksum decides.
      {"unsigned, read without a key", std::nullopt, "", true},
  };
  RedisServer redis;
  const std::filesystem::path value_file = caches / "value";
  for (const Case& c : cases) {
    ASSERT_EQ(redis.cli("FLUSHALL").status, 0);
    // The value goes to a file in binary and reaches redis-cli through -x on standard input, so
    // its bytes pass no shell quoting.
    std::ofstream(value_file, std::ios::binary) << signed_value(c.signer, key, entry);
    ASSERT_EQ(redis
                  .cli("-x SET " + shell_quote(remote_key(key)) + " < " +
                       shell_quote(value_file.string()))
                  .status,
              0);
    const CommandOutput out = run_with(fresh_local(), redis.url(), args, c.reader);
    EXPECT_EQ(out.status, 0) << c.what;
    EXPECT_EQ(out.out.find("pkg/util.py::from_the_cache") != std::string::npos, c.taken) << c.what;
    // An ignored entry must leave the output exactly as the reference.
    if (!c.taken) expect_same(expected, out, c.what);
  }
  // Garbage under the key, signed or not, is a miss.
  ASSERT_EQ(redis.cli("SET " + shell_quote(remote_key(key)) + " VQS1garbage").status, 0);
  for (const std::string& reader : {with_key, std::string()}) {
    expect_same(expected, run_with(fresh_local(), redis.url(), args, reader), "garbage");
  }
}

TEST_F(RemoteCacheRunsTest, ReadOnlyModeWritesNothing) {
  RedisServer redis;
  const std::filesystem::path monitor = caches / "monitor";
  // MONITOR runs in the background and echo prints its process id; the output ends with a newline,
  // removed below.
  std::string pid =
      testing::run_shell(caches, "redis-cli -s " + shell_quote(redis.socket()) + " MONITOR > " +
                                     shell_quote(monitor.string()) + " 2>&1 & echo $!")
          .out;
  if (!pid.empty()) pid.pop_back();
  // Waits up to 500 times 10 ms, about 5 s, for the first output, so the monitor is listening
  // before the runs start.
  for (int i = 0; i < 500 && testing::read_whole_file(monitor).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (const auto& args : kRuns) {
    expect_same(expected_for(args),
                run_with(fresh_local(), redis.url(), args,
                         "VELQUORIN_REMOTE_CACHE_MODE=read-only VELQUORIN_REMOTE_CACHE_KEY=k "),
                args.front());
  }
  // Ends the monitor before its file is read.
  testing::run_shell(caches, "kill " + pid);
  const std::string commands = testing::read_whole_file(monitor);
  // MONITOR writes each command name in quotes: MGET shows the runs read, and no SET shows they
  // never wrote.
  EXPECT_NE(commands.find("\"MGET\""), std::string::npos) << commands;
  EXPECT_EQ(commands.find("\"SET\""), std::string::npos) << commands;
  EXPECT_EQ(redis.dbsize(), "0\n");
}

TEST_F(RemoteCacheRunsTest, DatabasesKeepTheirEntriesApart) {
  RedisServer redis;
  const std::vector<std::string> args = {"base", "--allow-parse-errors"};
  // The database number in the query sends entries to database 3; the default database must stay
  // empty.
  ASSERT_EQ(run_with(fresh_local(), redis.url() + "?db=3", args).status, 0);
  EXPECT_EQ(redis.dbsize(), "0\n");
  EXPECT_NE(redis.cli("-n 3 DBSIZE").out, "0\n");
}

// The peak resident memory, in KiB, of velquorin run with `args` in `dir` after `env` (a
// prefix such as "NAME=value "), its outputs thrown away.
long peak_kib(const std::filesystem::path& dir, const std::vector<std::string>& args,
              const std::string& env) {
  // Each exec replaces the process, so sh, env and velquorin share the pid forked below.
  std::string command =
      "cd " + shell_quote(dir.string()) + " && exec env " + env + shell_quote(VELQUORIN_BINARY);
  for (const std::string& arg : args)
    command += " " + shell_quote(arg);
  command += " >/dev/null 2>&1";
  // Forked here rather than through run_shell, because wait4 gives the resource usage of exactly
  // this child.
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // -1 when the fork or the wait fails; the test requires a positive count.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  // On Linux ru_maxrss is in KiB.
  return usage.ru_maxrss;
}

// A server that floods every lookup with a nested reply of millions of small elements costs a
// run no more memory than a small multiple of what it needs without the tier.
TEST_F(RemoteCacheRunsTest, AFloodingServerCostsASmallMultipleOfTheRunsMemory) {
  const std::vector<std::string> args = {"base..HEAD", "--allow-parse-errors"};
  ScriptedRedis flood([](const RedisCommands&) {
    // One array holding an array of 4,000,000 integers of 4 bytes each, about 16 MB of reply text.
    std::string reply = "*1\r\n*4000000\r\n";
    for (int i = 0; i < 4000000; ++i)
      reply += ":1\r\n";
    return reply;
  });
  const long without = peak_kib(repo.dir(), args, "VELQUORIN_CACHE=off ");
  const long with =
      peak_kib(repo.dir(), args, "VELQUORIN_CACHE=off VELQUORIN_REMOTE_CACHE=" + flood.url() + " ");
  ASSERT_GT(without, 0);
  // A run that kept the whole reply as parsed elements would pass the limit; the check allows less
  // than twice the memory of the run without the tier.
  EXPECT_LT(with, 2 * without) << with << " KiB against " << without << " KiB without the tier";
  const CommandOutput verbose =
      run_with(fresh_local(), flood.url(), args, "VELQUORIN_REMOTE_CACHE_VERBOSE=1 ");
  EXPECT_EQ(verbose.status, 0);
  EXPECT_NE(verbose.err.find("skipped: lookup failed: reply with too many elements"),
            std::string::npos)
      << verbose.err;
}

// The server's words in verbose messages cannot drive the terminal.
TEST_F(RemoteCacheRunsTest, VerboseMessagesEscapeTheServersText) {
  // The error text carries raw control bytes that the run must not pass on.
  ScriptedRedis server([](const RedisCommands&) {
    return "-ERR \x1b[2J\xc2\x9b"
           "gone\r\n";
  });
  const CommandOutput verbose =
      run_with(fresh_local(), server.url(), {"base..HEAD", "--allow-parse-errors"},
               "VELQUORIN_REMOTE_CACHE_VERBOSE=1 ");
  EXPECT_EQ(verbose.status, 0);
  // The bytes appear as backslash-x escapes in the message.
  EXPECT_NE(verbose.err.find("velquorin: remote cache: skipped: lookup refused: ERR \\x1b[2J"
                             "\\x9bgone\n"),
            std::string::npos)
      << verbose.err;
  // No raw escape byte reaches stderr anywhere.
  EXPECT_EQ(verbose.err.find('\x1b'), std::string::npos) << verbose.err;
}

// Neither the address (with its password) nor the signing key reaches a git process.
TEST_F(RemoteCacheRunsTest, TheAddressAndKeyNeverReachAChildProcess) {
  RedisServer redis;
  // $$ is the script's own process, the git child, so its environment is appended on every git
  // call.
  testing::FakeGit git(
      "cat /proc/$$/environ >> \"$(dirname \"$0\")/environ\"\nexec /usr/bin/git \"$@\"");
  const std::string url = "redis+unix://:pa55word@" + redis.socket();
  for (const auto& args : kRuns) {
    run_with(fresh_local(), url, args, "VELQUORIN_REMOTE_CACHE_KEY=s3cret ");
  }
  const std::string seen = testing::read_whole_file(git.dir() / "environ");
  // The cache folder variable reaches git, so finding it shows the file holds real environments.
  ASSERT_NE(seen.find("VELQUORIN_CACHE_DIR="), std::string::npos) << "no environment dumped";
  EXPECT_EQ(seen.find("pa55word"), std::string::npos);
  EXPECT_EQ(seen.find("s3cret"), std::string::npos);
  // Not even the variable's name is passed on.
  EXPECT_EQ(seen.find("VELQUORIN_REMOTE_CACHE="), std::string::npos);
}

}  // namespace
}  // namespace velquorin
