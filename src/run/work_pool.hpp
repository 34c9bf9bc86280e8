// A fixed pool of worker threads, one per core, that runs submitted tasks while the caller
// goes on (the run driver keeps reading git output while earlier files are parsed).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velquorin {

class WorkPool {
 public:
  WorkPool();
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Queues `task`; runs it at once on the calling thread when the pool has no live workers.
  void submit(std::function<void()> task);
  // Returns once every submitted task has finished; then rethrows the first exception that a
  // task let escape (std::bad_alloc, say), which a worker thread cannot report itself.
  void wait();
  // Runs every task of `tasks`, the first on the calling thread and the others on the workers
  // (all on the calling thread when there are none); returns once all of them have finished,
  // whatever else the pool runs, then rethrows the first exception one of them let escape.
  void run_all(std::vector<std::function<void()>>& tasks);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::size_t running_ = 0;
  std::size_t started_ = 0;  // workers that have set up their allocator, or given up
  std::size_t live_ = 0;     // workers that take tasks: those that could set it up
  bool stopping_ = false;
  std::exception_ptr failure_;  // the first exception a task let escape
  std::vector<std::thread> workers_;
};

}  // namespace velquorin
