// A run ended by SIGINT, SIGTERM or SIGHUP ends the git process it is waiting for before it
// ends itself, so `timeout` or a cancelled job leaves no git behind.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "git/fake_git.hpp"
#include "support/temp_repo.hpp"

extern char** environ;

namespace velquorin {
namespace {

// The process `pid` is gone or a zombie nobody waits for.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Calls `done` every 10 ms until it holds, for at most `seconds`.
template <typename Done>
bool within(int seconds, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(GitChildrenOnSignal, EndWithTheRun) {
  testing::TempRepo repo;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // A git that records its process id and then hangs, as a slow git command would.
    const std::string pids = (repo.dir() / "git.pid").string();
    std::filesystem::remove(pids);
    testing::FakeGit git("echo $$ > " + testing::shell_quote(pids) + "; exec sleep 60");
    const std::string binary = VELQUORIN_BINARY;
    const std::string repo_dir = repo.dir().string();
    char* argv[] = {const_cast<char*>(binary.c_str()),   const_cast<char*>("--repo"),
                    const_cast<char*>(repo_dir.c_str()), const_cast<char*>("--no-config"),
                    const_cast<char*>("HEAD..HEAD"),     nullptr};
    // The run gets the signals' default actions, whatever the test was started with.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int each : {SIGTERM, SIGINT, SIGHUP})
      sigaddset(&defaults, each);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t run = 0;
    const int spawned = ::posix_spawn(&run, binary.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);

    pid_t child = 0;
    ASSERT_TRUE(within(20, [&] {
      std::ifstream in(pids);
      return static_cast<bool>(in >> child) && child > 0;
    })) << "git never started";
    ASSERT_EQ(::kill(run, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_TRUE(within(5, [&] { return ended(child); })) << "git " << child << " still runs";
    ::kill(child, SIGKILL);
  }
}

}  // namespace
}  // namespace velquorin
