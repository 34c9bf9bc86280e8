// print_report: one complete write with a trailing line break, and a clean error (not a
// SIGPIPE death) when standard output is a closed pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "report/render.hpp"

namespace velquorin {
namespace {

std::string read_all(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// Runs print_report(text) in a child whose standard output is the write end of a pipe. With
// `close_reader` the read end is closed before the child starts. Returns what the parent read from
// the pipe, what the child reported about the result, and the child's wait status.
struct ChildRun {
  std::string printed;
  std::string reported;
  int status = 0;
};

ChildRun print_in_child(const std::string& text, bool close_reader) {
  int out_pipe[2];
  int report_pipe[2];
  EXPECT_EQ(::pipe(out_pipe), 0);
  EXPECT_EQ(::pipe(report_pipe), 0);
  // Closed before the fork, so no process holds a read end when the child writes.
  if (close_reader) ::close(out_pipe[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report_pipe[0]);
    if (!close_reader) ::close(out_pipe[0]);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::close(out_pipe[1]);
    const Status status = print_report(text);
    ::close(STDOUT_FILENO);
    std::string report;
    if (status.ok()) {
      report = "ok";
    } else {
      report = status.error().message;
      for (const std::string& cause : status.error().causes)
        report += "|" + cause;
    }
    struct sigaction current {};
    ::sigaction(SIGPIPE, nullptr, &current);
    report += current.sa_handler == SIG_DFL ? "|sigpipe restored" : "|sigpipe changed";
    (void)!::write(report_pipe[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(out_pipe[1]);
  ::close(report_pipe[1]);
  ChildRun run;
  if (!close_reader) {
    run.printed = read_all(out_pipe[0]);
    ::close(out_pipe[0]);
  }
  run.reported = read_all(report_pipe[0]);
  ::close(report_pipe[0]);
  ::waitpid(pid, &run.status, 0);
  return run;
}

TEST(PrintReport, WritesTextAndOneLineBreak) {
  const ChildRun run = print_in_child("schema_version: 1\n", false);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(run.reported, "ok|sigpipe restored");
  EXPECT_EQ(run.printed, "schema_version: 1\n\n");
}

TEST(PrintReport, LargeTextArrivesWhole) {
  // Larger than a pipe's buffer, so the write is split while the reader drains it.
  std::string text;
  for (int i = 0; text.size() < 1 << 20; ++i)
    text += "- line " + std::to_string(i) + "\n";
  const ChildRun run = print_in_child(text, false);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(run.reported, "ok|sigpipe restored");
  EXPECT_EQ(run.printed, text + "\n");
}

TEST(PrintReport, ClosedPipeIsAnErrorNotASignal) {
  const ChildRun run = print_in_child("{\n}", true);
  ASSERT_FALSE(WIFSIGNALED(run.status)) << "killed by signal " << WTERMSIG(run.status);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(run.reported,
            "failed to write report to standard output|Broken pipe (os error 32)|sigpipe restored");
}

}  // namespace
}  // namespace velquorin
