// The git runner against a stand-in git script: arguments, working directory, standard
// input, large outputs on both streams, and each kind of failure.
#include "git/git_runner.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "git/fake_git.hpp"

namespace velquorin {
namespace {

using testing::FakeGit;

// Uses the script's temporary directory as the repository root, so the working directory the
// script prints is that directory.
GitRunner runner_in(const FakeGit& git) {
  return GitRunner{git.dir().string()};
}

TEST(RunGit, PassesArgumentsVerbatimInTheRepositoryRoot) {
  // The script prints its working directory, then each argument in angle brackets on a line of its
  // own. An argument that was split, glob-expanded, substituted or dropped would change the lines.
  FakeGit git("pwd; printf '<%s>\\n' \"$@\"");
  auto out = run_git(runner_in(git), {"show", "a b", "$(echo x)", "*", ""});
  ASSERT_TRUE(out.ok()) << out.error().message;
  // The empty last argument appears as "<>", so empty strings are passed on rather than skipped.
  EXPECT_EQ(*out, git.dir().string() + "\n<show>\n<a b>\n<$(echo x)>\n<*>\n<>\n");
}

TEST(RunGit, StandardInputIsEmptyAndNoOtherDescriptorLeaks) {
  // A descriptor the caller left inheritable must not reach git.
  const std::string marker = "/tmp/velquorin-runner-marker";
  // Opened without O_CLOEXEC, so the descriptor is inheritable unless the runner closes it in the
  // child.
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // `cat` copies whatever standard input holds; the loop prints the target of every descriptor the
  // shell ($$) has open.
  FakeGit git("cat; for f in /proc/$$/fd/*; do readlink \"$f\"; done; exit 0");
  auto out = run_git(runner_in(git), {"ls-files"});
  ::close(fd);
  ::unlink(marker.c_str());
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out->find("marker"), std::string::npos) << *out;
  std::size_t pipes = 0;
  for (std::size_t at = out->find("pipe:"); at != std::string::npos;
       at = out->find("pipe:", at + 1))
    ++pipes;
  // Two pipes means standard output and standard error. Standard input shows up as /dev/null, and
  // `cat` printed nothing.
  EXPECT_EQ(pipes, 2u) << "only standard output and standard error are pipes\n" << *out;
  // rfind with position 0 is a starts-with test: the first descriptor listed, 0, must be
  // /dev/null.
  EXPECT_EQ(out->rfind("/dev/null\n", 0), 0u) << *out;
}

TEST(RunGit, LargeOutputOnBothStreamsDoesNotBlock) {
  // Standard error is filled first: a reader that waits for standard output alone would hang.
  FakeGit git(
      "head -c 400000 /dev/zero | tr '\\0' e >&2\n"
      "head -c 500000 /dev/zero | tr '\\0' o\n"
      "exit 0");
  // run_git_raw returns the variant itself, so the exact standard output bytes can be compared.
  // The 400000 bytes on standard error are far more than a pipe buffers, so the script stalls
  // unless both streams are drained together.
  auto out = run_git_raw(runner_in(git), {"diff"});
  ASSERT_TRUE(std::holds_alternative<GitSuccess>(out));
  EXPECT_EQ(std::get<GitSuccess>(out).stdout_bytes, std::string(500000, 'o'));
}

TEST(RunGit, OutputIsDecodedLeniently) {
  // \377 is byte 0xFF, which is not valid UTF-8. The expected text holds the replacement character
  // U+FFFD (bytes EF BF BD) in its place.
  FakeGit git("printf 'a\\377b'");
  auto out = run_git(runner_in(git), {"show", "x"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out,
            "a\xef\xbf\xbd"
            "b");
}

TEST(RunGit, EmptyOutputIsSuccess) {
  FakeGit git("exit 0");
  auto out = run_git(runner_in(git), {"ls-files", "--others"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, "");
}

TEST(RunGit, FailingCommandReportsTrimmedStandardError) {
  // The raw failure keeps standard error byte for byte. run_git's message trims the surrounding
  // whitespace and newlines and replaces the invalid byte. The "ignored" on standard output
  // appears in neither.
  FakeGit git("echo ignored; printf '\\n  fatal: bad revision \\377\\n\\n' >&2; exit 128");
  GitRunner runner = runner_in(git);
  auto raw = run_git_raw(runner, {"ls-tree", "-r", "--name-only", "nope"});
  ASSERT_TRUE(std::holds_alternative<GitCommandFailure>(raw));
  EXPECT_EQ(std::get<GitCommandFailure>(raw).stderr_bytes, "\n  fatal: bad revision \xff\n\n");

  auto out = run_git(runner, {"ls-tree", "-r", "--name-only", "nope"});
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message,
            "git ls-tree -r --name-only nope failed: fatal: bad revision \xef\xbf\xbd");
  // A command that ran and failed carries no causes. The start failures below carry the OS error
  // as their cause.
  EXPECT_TRUE(out.error().causes.empty());
}

TEST(RunGit, SignalIsACommandFailure) {
  // The shell kills itself with SIGTERM, so there is no exit status, yet the result is still a
  // command failure with standard error in its message.
  FakeGit git("echo dying >&2; kill -TERM $$");
  auto out = run_git(runner_in(git), {"diff"});
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message, "git diff failed: dying");
}

TEST(RunGit, StartFailures) {
  FakeGit git("exit 0");
  struct Case {
    std::string repo;
    std::string path;
    const char* cause;
  };
  const std::string script = (git.dir() / "git").string();
  // There are three ways to fail before git runs: no git on PATH, a repository directory that does
  // not exist, and a repository path that is a regular file (the script itself), which gives
  // ENOTDIR.
  const Case cases[] = {
      {git.dir().string(), "/nonexistent", "No such file or directory (os error 2)"},
      {(git.dir() / "missing").string(), git.dir().string(),
       "No such file or directory (os error 2)"},
      {script, git.dir().string(), "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    // Changes the whole process's PATH. FakeGit's destructor puts the saved value back.
    git.set_path(c.path);
    auto raw = run_git_raw(GitRunner{c.repo}, {"diff", "main"});
    EXPECT_TRUE(std::holds_alternative<GitStartFailure>(raw)) << c.repo;
    // The message lists every argument after "failed to run git", and the OS error text is the
    // only cause.
    auto out = run_git(GitRunner{c.repo}, {"diff", "--name-status", "--find-renames", "main"});
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().message, "failed to run git diff --name-status --find-renames main");
    EXPECT_EQ(out.error().causes, std::vector<std::string>{c.cause}) << c.repo;
  }
}

}  // namespace
}  // namespace velquorin
