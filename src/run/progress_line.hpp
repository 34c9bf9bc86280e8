// The one updating line on a terminal's standard error that shows what a long run is doing;
// erased before anything else is written there or to standard output.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "run/run_progress.hpp"

namespace velquorin {

// True when progress may be shown on `fd`: it is a terminal and TERM is set and not "dumb".
bool progress_line_wanted(int fd);

// The line's text for the current state of `progress`, e.g. "velquorin: parsing 12/300 files".
std::string progress_text(const RunProgress& progress);

// `text` cut to fit a terminal `columns` wide without reaching its last column, where some
// terminals already wrap; unchanged when the width is unknown (0). The text is ASCII.
std::string fit_progress_text(std::string text, unsigned columns);

// The width of the terminal on `fd` in columns, or 0 when it cannot be told.
unsigned terminal_columns(int fd);

// Shows `progress` on `fd` once the run has been working for `delay`, redrawing about every
// 100 ms, from a thread of its own, cut to the terminal's current width so it never wraps. Does
// nothing at all when `enabled` is false.
class ProgressLine {
 public:
  ProgressLine(const RunProgress& progress, int fd, bool enabled,
               std::chrono::milliseconds delay = std::chrono::milliseconds(500));
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Stops the updates and erases the line if it was shown; later calls do nothing.
  void finish();

 private:
  void tick(std::chrono::steady_clock::time_point start, std::chrono::milliseconds delay);

  const RunProgress& progress_;
  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool shown_ = false;  // written by the ticker, read after it has been joined
  std::thread ticker_;
};

}  // namespace velquorin
