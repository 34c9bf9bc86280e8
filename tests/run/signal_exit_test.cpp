// A working-tree run ended by SIGINT, SIGTERM or SIGHUP while git reads its private index:
// the index folder is gone and the process ended by that very signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "git/fake_git.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SignalExit, PrivateIndexFolderIsRemovedAndTheSignalReported) {
  testing::TempRepo repo;
  repo.write("pkg/app.py", "def run():\n    return 1\n");
  repo.commit("base");
  repo.write("pkg/app.py", "def run():\n    return 2\n");
  // git's diff waits until the test has seen it start: the run is then inside the window.
  testing::FakeGit git(
      "if [ \"$1\" = diff ]; then : > \"$MARKER\"; sleep 30; fi\n"
      "exec /usr/bin/git \"$@\"");
  const fs::path tmp = git.dir() / "tmp";
  const fs::path marker = git.dir() / "diff-started";

  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    fs::create_directories(tmp);
    fs::remove(marker);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setpgid(0, 0);
      // Default actions, whatever the test runner was started to ignore.
      for (int each : {SIGINT, SIGTERM, SIGHUP})
        ::signal(each, SIG_DFL);
      if (::chdir(repo.dir().c_str()) != 0) ::_exit(126);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      ::setenv("MARKER", marker.c_str(), 1);
      ::setenv("VELQUORIN_CACHE", "off", 1);
      ::execl(VELQUORIN_BINARY, VELQUORIN_BINARY, "HEAD", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 1000 && !fs::exists(marker); ++i)
      std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(marker)) << "git diff never started";
    EXPECT_FALSE(fs::is_empty(tmp)) << "the private index folder exists while git runs";
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::kill(-pid, SIGKILL);  // the stand-in git, still asleep
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(fs::is_empty(tmp)) << signal_number << ": " << fs::directory_iterator(tmp)->path();
  }
}

}  // namespace
}  // namespace velquorin
