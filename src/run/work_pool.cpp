// The worker threads of WorkPool and the queue they take tasks from.
#include "run/work_pool.hpp"

#include <algorithm>
#include <utility>

#include "run/thread_allocator.hpp"

namespace velquorin {

WorkPool::WorkPool() {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  workers_.reserve(cores);
  for (std::size_t i = 0; i < cores; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (...) {
      break;  // fewer workers; with none, tasks run on the submitting thread
    }
  }
  // Every worker sets up its allocator now, while the run has barely begun, before the pool
  // takes any task; a worker that finds no room for it ends at once (see thread_allocator).
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return started_ == workers_.size(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& worker : workers_)
    worker.join();
}

void WorkPool::submit(std::function<void()> task) {
  if (live_ == 0) {
    task();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkPool::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkPool::run_all(std::vector<std::function<void()>>& tasks) {
  if (tasks.empty()) return;
  // What the tasks given to the workers share with this call, which waits for them all.
  struct Group {
    std::mutex mutex;
    std::condition_variable done;
    std::size_t left = 0;
    std::exception_ptr failure;
  } group;
  group.left = tasks.size() - 1;
  std::exception_ptr failure;
  std::size_t given = 1;  // tasks handed to the pool so far, the first counted
  try {
    for (; given < tasks.size(); ++given) {
      submit([&group, &task = tasks[given]] {
        std::exception_ptr failure;
        try {
          task();
        } catch (...) {
          failure = std::current_exception();
        }
        // Notified under the lock: the group is gone once the waiting call has seen the count.
        std::lock_guard<std::mutex> lock(group.mutex);
        if (failure && !group.failure) group.failure = std::move(failure);
        if (--group.left == 0) group.done.notify_all();
      });
    }
    tasks.front()();
  } catch (...) {
    failure = std::current_exception();
  }
  std::unique_lock<std::mutex> lock(group.mutex);
  group.left -= tasks.size() - given;  // those that could not be handed over never run
  group.done.wait(lock, [&group] { return group.left == 0; });
  if (!failure) failure = std::move(group.failure);
  if (failure) std::rethrow_exception(failure);
}

void WorkPool::work() {
  const bool live = start_thread_allocator();
  std::unique_lock<std::mutex> lock(mutex_);
  ++started_;
  if (live) ++live_;
  idle_.notify_all();
  if (!live) return;
  while (true) {
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      task();
    } catch (...) {
      failure = std::current_exception();
    }
    task = nullptr;  // whatever the task captured is released outside the lock
    lock.lock();
    if (failure && !failure_) failure_ = std::move(failure);
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace velquorin
