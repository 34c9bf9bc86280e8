// Runs independent tasks on every core: a fixed set of workers that take task indices in
// order from a shared counter.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace velquorin {

// Calls `task(i)` once for every i in [0, count), spread over the machine's cores. Tasks must
// not share mutable state; each writes only its own slot of the caller's result vector.
template <typename Task>
void parallel_for(std::size_t count, const Task& task) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min(cores, count);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
      task(i);
  };
  std::vector<std::thread> threads;
  threads.reserve(workers > 0 ? workers - 1 : 0);
  for (std::size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work);
    } catch (...) {
      break;  // fewer workers; the ones running take every task
    }
  }
  work();
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace velquorin
