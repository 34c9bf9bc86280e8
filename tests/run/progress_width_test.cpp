// The progress line on terminals of several widths: each update is cut to fit the width it has
// at that moment, so the terminal never wraps it onto a second line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run/progress_line.hpp"

namespace velquorin {
namespace {

using namespace std::chrono_literals;

TEST(FitProgressText, CutsBeforeTheLastColumn) {
  const std::string text = "velquorin: parsing 12/300 files";  // 31 columns
  EXPECT_EQ(fit_progress_text(text, 0), text);                 // width unknown
  EXPECT_EQ(fit_progress_text(text, 80), text);
  EXPECT_EQ(fit_progress_text(text, 32), text);
  EXPECT_EQ(fit_progress_text(text, 31), "velquorin: parsing 12/300 file");
  EXPECT_EQ(fit_progress_text(text, 10), "velquorin");
  EXPECT_EQ(fit_progress_text(text, 1), "");
}

// Everything written to the terminal's other side until the line is finished.
struct Terminal {
  int master = -1;
  int slave = -1;
  explicit Terminal(unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
  }
  ~Terminal() {
    ::close(master);
    ::close(slave);
  }
  void resize(unsigned short columns) const {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  // Everything written so far (a pseudo-terminal may hand it over in several pieces).
  std::string drain() const {
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
};

// The texts of the updates in `transcript`: what lies between "\r" and the erase to the end.
std::vector<std::string> updates(const std::string& transcript) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = transcript.find('\r', at)) != std::string::npos) {
    const std::size_t end = transcript.find("\x1b[K", at);
    if (end == std::string::npos) break;
    out.push_back(transcript.substr(at + 1, end - at - 1));
    at = end;
  }
  return out;
}

TEST(ProgressLine, UpdatesFitTheTerminalAsItIsResized) {
  Terminal terminal(20);
  RunProgress progress;
  set_stage(progress, RunStage::parsing);
  add_files(progress, 300);
  std::string transcript;
  // Reads until the updates so far include `text` (a loaded machine may be slow to redraw).
  const auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      transcript += terminal.drain();
      const std::vector<std::string> shown = updates(transcript);
      if (std::find(shown.begin(), shown.end(), text) != shown.end()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  };
  {
    ProgressLine line(progress, terminal.slave, true, 0ms);
    EXPECT_TRUE(wait_for("velquorin: parsing ")) << transcript;
    terminal.resize(8);
    file_done(progress);
    EXPECT_TRUE(wait_for("velquor")) << transcript;
    terminal.resize(200);
    file_done(progress);
    EXPECT_TRUE(wait_for("velquorin: parsing 2/300 files")) << transcript;
    line.finish();
  }
  transcript += terminal.drain();
  const std::vector<std::string> shown = updates(transcript);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "velquorin: parsing ");
  EXPECT_EQ(shown.back(), "");  // the final erase
  for (const std::string& text : shown)
    EXPECT_LT(text.size(), 200u);
}

}  // namespace
}  // namespace velquorin
