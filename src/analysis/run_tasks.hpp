// How the analysis runs independent pieces of its work side by side: the caller hands it a
// runner (the run driver's is backed by its worker threads).
#pragma once

#include <functional>
#include <vector>

namespace velquorin {

// Runs every task, perhaps at the same time and in any order, and returns once all have
// finished; then rethrows the first exception that a task let escape.
using RunTasks = std::function<void(std::vector<std::function<void()>>& tasks)>;

// The runner that runs the tasks one after the other on the calling thread.
inline void run_in_turn(std::vector<std::function<void()>>& tasks) {
  for (const std::function<void()>& task : tasks)
    task();
}

}  // namespace velquorin
