// A registered folder is removed when SIGINT, SIGTERM or SIGHUP ends the process, which still
// ends by that signal; a forgotten one is left alone, and an ignored signal stays ignored.
#include "git/removal_on_signal.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velquorin {
namespace {

namespace fs = std::filesystem;

// A folder with the files git leaves in a private index folder.
fs::path make_folder(const fs::path& parent, const std::string& name) {
  const fs::path folder = parent / name;
  fs::create_directories(folder);
  std::ofstream(folder / "index") << "index";
  std::ofstream(folder / "index.lock") << "lock";
  return folder;
}

class RemovalOnSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velquorin-signal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `body` in a child process and returns its wait status. The child does not ignore the
  // signals the test runner may have been started to ignore (a background job ignores SIGINT,
  // nohup SIGHUP).
  template <typename Body>
  int in_child(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        ::sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) ::signal(signal_number, SIG_DFL);
      }
      body();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  fs::path dir_;
};

TEST_F(RemovalOnSignal, RegisteredFoldersGoAndTheSignalEndsTheProcess) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const fs::path kept = make_folder(dir_, "kept");
    const fs::path first = make_folder(dir_, "first");
    const fs::path second = make_folder(dir_, "second");
    const int status = in_child([&] {
      remove_on_signal(first.c_str());
      forget_on_signal(remove_on_signal(kept.c_str()));
      remove_on_signal(second.c_str());
      ::raise(signal_number);
      ::_exit(3);  // not reached: the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(fs::exists(first)) << signal_number;
    EXPECT_FALSE(fs::exists(second)) << signal_number;
    EXPECT_TRUE(fs::exists(kept / "index")) << signal_number;
    fs::remove_all(kept);
  }
}

TEST_F(RemovalOnSignal, IgnoredSignalStaysIgnored) {
  const fs::path folder = make_folder(dir_, "folder");
  const int status = in_child([&] {
    ::signal(SIGHUP, SIG_IGN);
    remove_on_signal(folder.c_str());
    ::raise(SIGHUP);
    ::_exit(7);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(fs::exists(folder / "index"));
}

TEST_F(RemovalOnSignal, TooLongAPathIsNotRegistered) {
  const std::string long_path(5000, 'x');
  EXPECT_EQ(remove_on_signal(long_path.c_str()), -1);
  forget_on_signal(-1);
}

}  // namespace
}  // namespace velquorin
