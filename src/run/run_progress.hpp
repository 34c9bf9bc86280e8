// What a run is doing and how many files it has parsed, counted from any thread and read by
// the terminal progress line.
#pragma once

#include <atomic>
#include <cstdint>

namespace velquorin {

enum class RunStage { listing, parsing, analysing };

// Counters of one run. Every member may be updated and read from any thread (relaxed order:
// the figures are only shown, never relied on).
struct RunProgress {
  std::atomic<RunStage> stage{RunStage::listing};
  std::atomic<std::uint64_t> files_total{0};  // files listed for parsing so far
  std::atomic<std::uint64_t> files_done{0};   // of those, parsed, reused or found absent
};

// Sets the stage the run has reached.
inline void set_stage(RunProgress& progress, RunStage stage) {
  progress.stage.store(stage, std::memory_order_relaxed);
}

// Adds `count` listed files to the total.
inline void add_files(RunProgress& progress, std::uint64_t count) {
  progress.files_total.fetch_add(count, std::memory_order_relaxed);
}

// Counts one listed file as finished.
inline void file_done(RunProgress& progress) {
  progress.files_done.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace velquorin
