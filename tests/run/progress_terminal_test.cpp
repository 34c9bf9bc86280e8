// Runs the built executable in a pseudo-terminal on a repository large enough to take more
// than half a second: the progress line shows on a terminal and is erased before the report or
// the error, and never appears without a usable terminal or on a pipe.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_velquorin;
using testing::TempRepo;

struct TerminalRun {
  int status = -1;
  std::string transcript;  // everything the terminal received, both streams
};

// Runs velquorin with `args` in `dir` with its standard streams on a new pseudo-terminal and
// TERM set to `term` (unset when absent), without the record cache.
TerminalRun run_in_terminal(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::optional<std::string>& term) {
  std::vector<std::string> words{VELQUORIN_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("VELQUORIN_CACHE", "off", 1);  // every run parses: long enough for the progress line
    if (term) {
      setenv("TERM", term->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.transcript.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  close(master);
  int raw = 0;
  waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// `text` as a terminal shows it: every line break becomes carriage return plus line feed.
std::string as_terminal_output(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

constexpr const char* kErase = "\r\x1b[K";

class ProgressTerminalTest : public ::testing::Test {
 protected:
  // One repository for the whole suite: a base commit with thousands of Python files, grown
  // until a run takes clearly longer than the progress delay on this machine.
  static void SetUpTestSuite() {
    repo = new TempRepo();
    std::size_t files = 0;
    for (std::size_t batch = 400; files < 51200; batch = files) {
      for (std::size_t i = files; i < files + batch; ++i)
        repo->write("pkg" + std::to_string(i % 50) + "/mod" + std::to_string(i) + ".py",
                    module_text(i));
      files += batch;
      repo->commit("files");
      const auto start = std::chrono::steady_clock::now();
      const auto run = run_velquorin(repo->dir(), {"HEAD"});
      if (run.status != 0) throw std::runtime_error("velquorin failed: " + run.err);
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500)) break;
    }
    // The change the reports show: one new public function in the working tree.
    repo->write("pkg0/mod0.py", module_text(0) + "\n\ndef added():\n    return 0\n");
  }
  static void TearDownTestSuite() {
    delete repo;
    repo = nullptr;
  }

  static std::string module_text(std::size_t index) {
    std::string text = "import os\n\n\n";
    for (int f = 0; f < 30; ++f) {
      const std::string name = "f" + std::to_string(index) + "_" + std::to_string(f);
      text += "def " + name + "(a, b=1, *args, **kwargs):\n    if a and b:\n" +
              "        return os.path.join(str(a), str(b))\n    for x in args:\n" +
              "        a = a + x\n    return " + name + "(a - 1) if a > 0 else b\n\n\n";
    }
    return text;
  }

  static TempRepo* repo;
};

TempRepo* ProgressTerminalTest::repo = nullptr;

// True when `text` is one or more progress lines (carriage return, text, erase to the end of
// the line) followed by the erase of the whole line, and nothing else.
bool only_progress_lines(const std::string& text) {
  static const std::regex line(
      "velquorin: (listing changed files|parsing [0-9]+/[0-9]+ files|analysing changes)"
      "\x1b\\[K");
  const std::string erase = kErase;
  if (text.size() < erase.size() ||
      text.compare(text.size() - erase.size(), erase.size(), erase) != 0)
    return false;
  const std::string lines = text.substr(0, text.size() - erase.size());
  if (lines.empty() || lines[0] != '\r') return false;
  std::size_t start = 1;
  while (start <= lines.size()) {
    std::size_t end = lines.find('\r', start);
    if (end == std::string::npos) end = lines.size();
    if (!std::regex_match(lines.substr(start, end - start), line)) return false;
    start = end + 1;
  }
  return true;
}

TEST_F(ProgressTerminalTest, TerminalShowsProgressAndErasesItBeforeTheReport) {
  const auto piped = run_velquorin(repo->dir(), {"HEAD"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const TerminalRun run = run_in_terminal(repo->dir(), {"HEAD"}, "xterm");
  EXPECT_EQ(run.status, 0);
  const std::size_t report = run.transcript.find("schema_version: 1");
  ASSERT_NE(report, std::string::npos) << run.transcript;
  EXPECT_TRUE(only_progress_lines(run.transcript.substr(0, report)))
      << run.transcript.substr(0, report);
  EXPECT_NE(run.transcript.find("velquorin: parsing "), std::string::npos);
  EXPECT_EQ(run.transcript.substr(report), as_terminal_output(piped.out));
}

TEST_F(ProgressTerminalTest, TerminalErasesProgressBeforeAnError) {
  repo->write("pkg1/broken.py", "def broken(:\n");
  const TerminalRun run = run_in_terminal(repo->dir(), {"HEAD"}, "xterm");
  repo->remove("pkg1/broken.py");
  EXPECT_EQ(run.status, 1);
  const std::size_t error = run.transcript.find("Error: Python parse errors found.\r\n");
  ASSERT_NE(error, std::string::npos) << run.transcript;
  EXPECT_TRUE(only_progress_lines(run.transcript.substr(0, error)))
      << run.transcript.substr(0, error);
  EXPECT_EQ(run.transcript.find("velquorin: ", error), std::string::npos);
}

TEST_F(ProgressTerminalTest, NoProgressWithoutAUsableTerminal) {
  const auto piped = run_velquorin(repo->dir(), {"HEAD"}, "TERM=xterm ");
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");  // a pipe gets exactly the report, however long the run
  for (const std::optional<std::string>& term :
       {std::optional<std::string>("dumb"), std::optional<std::string>(""),
        std::optional<std::string>()}) {
    const TerminalRun run = run_in_terminal(repo->dir(), {"HEAD"}, term);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.transcript, as_terminal_output(piped.out)) << "TERM=" << term.value_or("(unset)");
  }
}

}  // namespace
}  // namespace velquorin
