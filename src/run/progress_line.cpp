// The progress line: when it is shown, what it says, and the thread that redraws it.
#include "run/progress_line.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string_view>

#include "core/write_all.hpp"
#include "run/thread_allocator.hpp"

namespace velquorin {

namespace {

constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

bool progress_line_wanted(int fd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return false;
  return ::isatty(fd) == 1;
}

std::string progress_text(const RunProgress& progress) {
  switch (progress.stage.load(std::memory_order_relaxed)) {
    case RunStage::listing:
      return "velquorin: listing changed files";
    case RunStage::parsing:
      return "velquorin: parsing " +
             std::to_string(progress.files_done.load(std::memory_order_relaxed)) + "/" +
             std::to_string(progress.files_total.load(std::memory_order_relaxed)) + " files";
    case RunStage::analysing:
      return "velquorin: analysing changes";
  }
  return {};
}

std::string fit_progress_text(std::string text, unsigned columns) {
  if (columns > 0 && text.size() >= columns) text.resize(columns - 1);
  return text;
}

unsigned terminal_columns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

ProgressLine::ProgressLine(const RunProgress& progress, int fd, bool enabled,
                           std::chrono::milliseconds delay)
    : progress_(progress), fd_(fd) {
  if (!enabled) return;
  const auto start = std::chrono::steady_clock::now();
  try {
    ticker_ = std::thread([this, start, delay] { tick(start, delay); });
  } catch (...) {
    // Without a thread there is no progress line; the run itself is unaffected.
  }
}

ProgressLine::~ProgressLine() {
  finish();
}

void ProgressLine::finish() {
  if (!ticker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  if (shown_) write_all(fd_, kEraseLine);
}

void ProgressLine::tick(std::chrono::steady_clock::time_point start,
                        std::chrono::milliseconds delay) {
  // Short of memory, the line just stops being updated; the run reports it.
  if (!start_thread_allocator()) return;
  try {
    std::string last;
    std::unique_lock<std::mutex> lock(mutex_);
    auto next = start + delay;
    while (!wake_.wait_until(lock, next, [this] { return stopping_; })) {
      // The width is asked again each time: the terminal may have been resized meanwhile.
      std::string text = fit_progress_text(progress_text(progress_), terminal_columns(fd_));
      if (text != last) {
        write_all(fd_, std::string(kEraseLine.substr(0, 1)) + text + "\x1b[K");
        shown_ = true;
        last = std::move(text);
      }
      next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    }
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace velquorin
