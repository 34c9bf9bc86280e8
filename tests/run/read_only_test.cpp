// A run reads and nothing more: the repository's files stay as they were, no hook or
// file-system monitor runs, the private index goes away, and the caller's GIT_DIR and
// friends do not move the run to another repository.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::read_whole_file;
using testing::run_shell;
using testing::run_velquorin;
using testing::shell_quote;
using testing::TempRepo;

namespace fs = std::filesystem;

// Every file and folder under `root` with its bytes and modification time in nanoseconds.
std::map<std::string, std::pair<std::string, long long>> snapshot(const fs::path& root) {
  // Keyed by path in a std::map, so two snapshots compare equal only when they hold the same paths
  // with the same bytes and times, whatever order the folder walk took.
  std::map<std::string, std::pair<std::string, long long>> entries;
  auto record = [&](const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // Seconds and nanoseconds fold into one count, so a rewrite within the same second still
    // shows: 2 s and 5 ns give 2000000005.
    const long long mtime = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    // Only regular files have their bytes read; folders and symbolic links (lstat does not follow
    // them) count by their time alone, and a folder's time moves when an entry is created or
    // removed in it, even a lock file that is gone again.
    const std::string bytes = S_ISREG(info.st_mode) ? read_whole_file(path) : "";
    entries[path.string()] = {bytes, mtime};
  };
  // The recursive iterator skips the folder it starts from, so the root is recorded here.
  record(root);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    record(entry.path());
  return entries;
}

void write_script(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the script is complete
  // before its mode is set.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  // Replaces the mode with read, write and execute for the owner, which lets git run the file as a
  // hook or monitor.
  fs::permissions(path, fs::perms::owner_all);
}

class ReadOnlyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the Xs in place, so the pattern must be a writable array rather than a
    // literal.
    char pattern[] = "/tmp/velquorin-traces-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    traces = pattern;
    // Runs get this folder as TMPDIR, so anything a run leaves behind in its temporary space makes
    // it non-empty.
    fs::create_directory(traces / "tmp");

    sub.write("lib.py", "def helper():\n    return 1\n");
    sub.commit("sub");
    repo.write("pkg/app.py", "def run():\n    return 1\n");
    repo.write("pkg/other.py", "def other():\n    return 2\n");
    // git refuses the file transport for submodules by default; the option allows this local path.
    repo.git("-c protocol.file.allow=always submodule add -q " + shell_quote(sub.dir().string()) +
             " sub");
    repo.commit("base");
    // Each would leave its marker if git ran it: in the repository and in the submodule.
    for (const fs::path& git_dir : {repo.dir() / ".git", repo.dir() / ".git/modules/sub"}) {
      write_script(git_dir / "hooks/post-index-change", "touch " + shell_quote(marker("hook")));
      const fs::path monitor = traces / "monitor.sh";
      write_script(monitor, "touch " + shell_quote(marker("fsmonitor")) + "; exit 1");
      // Writing through --file sets the monitor in the submodule's own config too, which a plain
      // config call in the repository would not reach.
      repo.git("config --file " + shell_quote((git_dir / "config").string()) + " core.fsmonitor " +
               shell_quote(monitor.string()));
    }
    // The working-tree change the report must show as pkg/app.py::run.
    repo.write("pkg/app.py", "def run():\n    return 3\n");
    // Stale stat data: the usual reason for git to refresh and rewrite an index.
    ::sleep(1);
    run_shell(repo.dir(), "touch pkg/other.py sub/lib.py");
  }
  // The traces folder lies outside both repositories, so it is removed here.
  void TearDown() override { fs::remove_all(traces); }

  std::string marker(const std::string& name) const { return (traces / name).string(); }
  std::string tmpdir_prefix() const {
    return "TMPDIR=" + shell_quote((traces / "tmp").string()) + " ";
  }

  TempRepo sub;
  TempRepo repo;
  fs::path traces;
};

TEST_F(ReadOnlyRun, WorkingTreeRunWritesNothingAndRunsNoHookOrMonitor) {
  // The snapshot covers .git, which holds the index, both hook folders and the submodule's git
  // folder under modules.
  const auto before = snapshot(repo.dir() / ".git");
  auto out = run_velquorin(repo.dir(), {"HEAD", "--format", "json"}, tmpdir_prefix());
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.out.find("\"symbol\": \"pkg/app.py::run\""), std::string::npos) << out.out;
  EXPECT_EQ(snapshot(repo.dir() / ".git"), before);
  EXPECT_FALSE(fs::exists(marker("hook")));
  EXPECT_FALSE(fs::exists(marker("fsmonitor")));
  EXPECT_TRUE(fs::is_empty(traces / "tmp")) << "the private index folder is removed";

  // The same diff run by git directly does all of it: the fixture shows what it claims.
  run_shell(repo.dir(), "git diff --name-status --find-renames HEAD");
  EXPECT_NE(snapshot(repo.dir() / ".git"), before);
  EXPECT_TRUE(fs::exists(marker("hook")));
  EXPECT_TRUE(fs::exists(marker("fsmonitor")));
}

TEST_F(ReadOnlyRun, FailedRunLeavesNothingEither) {
  const auto before = snapshot(repo.dir() / ".git");
  auto out = run_velquorin(repo.dir(), {"nope"}, tmpdir_prefix());
  EXPECT_EQ(out.status, 1);
  // rfind at position 0 is a starts-with test; the error names the failing git command line in
  // full.
  EXPECT_EQ(out.err.rfind("Error: git diff --name-status --find-renames -z nope -- failed: ", 0),
            0u)
      << out.err;
  EXPECT_TRUE(fs::is_empty(traces / "tmp"));
  EXPECT_EQ(snapshot(repo.dir() / ".git"), before);
  EXPECT_FALSE(fs::exists(marker("hook")));
  EXPECT_FALSE(fs::exists(marker("fsmonitor")));
}

TEST(RepositoryOption, CallersGitVariablesDoNotChooseTheRepository) {
  TempRepo chosen;
  chosen.write("pkg/app.py", "def run():\n    return 1\n");
  chosen.commit("base");
  chosen.write("pkg/app.py", "def run(x):\n    return x\n");
  chosen.commit("head");
  chosen.write("pkg/wt.py", "def fresh():\n    pass\n");
  chosen.git("add pkg/wt.py");
  TempRepo other;
  other.write("lib/other.py", "def elsewhere():\n    pass\n");
  other.commit("base");
  other.write("lib/other.py", "def elsewhere(y):\n    pass\n");
  other.commit("head");

  // Each variable points at the other repository; if the run passed them on to git, it would
  // report lib/other.py instead of the chosen one.
  const std::string others =
      "GIT_DIR=" + shell_quote((other.dir() / ".git").string()) +
      " GIT_WORK_TREE=" + shell_quote(other.dir().string()) +
      " GIT_INDEX_FILE=" + shell_quote((other.dir() / ".git/index").string()) + " ";
  const std::pair<std::string, std::string> modes[] = {{"HEAD~1..HEAD", "pkg/app.py::run"},
                                                       {"HEAD", "pkg/wt.py::fresh"}};
  for (const auto& [range, symbol] : modes) {
    const std::vector<std::string> args = {"--repo", chosen.dir().string(), range};
    // Run from inside the other repository, so only --repo can choose the chosen one.
    const auto plain = run_velquorin(other.dir(), args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_NE(plain.out.find(symbol), std::string::npos) << plain.out;
    const auto misled = run_velquorin(other.dir(), args, others);
    EXPECT_EQ(misled.status, 0) << range << misled.err;
    EXPECT_EQ(misled.out, plain.out) << range;
    EXPECT_EQ(misled.err, "") << range;
  }
}

}  // namespace
}  // namespace velquorin
