// The work pool hands an exception that escaped a task on a worker thread (which would
// otherwise end the process with a signal) to the thread that waits for the pool, and runs a
// group of tasks to their end before it returns.
#include "run/work_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <vector>

namespace velquorin {
namespace {

TEST(WorkPool, TaskExceptionReachesWaitAndThePoolGoesOn) {
  WorkPool pool;
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i) {
    pool.submit([&done, i] {
      if (i == 7) throw std::bad_alloc();
      ++done;
    });
  }
  EXPECT_THROW(pool.wait(), std::bad_alloc);
  EXPECT_EQ(done.load(), 19);
  pool.submit([&done] { ++done; });
  EXPECT_NO_THROW(pool.wait());
  EXPECT_EQ(done.load(), 20);
}

// A group returns only once each of its tasks has run, the failing one's exception last; the
// caller's own task fails the same way.
TEST(WorkPool, RunAllRunsEveryTaskThenRethrows) {
  WorkPool pool;
  for (const std::size_t failing : {std::size_t{0}, std::size_t{5}}) {
    std::vector<std::atomic<int>> ran(12);
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < ran.size(); ++i) {
      tasks.emplace_back([&ran, i, failing] {
        ++ran[i];
        if (i == failing) throw std::bad_alloc();
      });
    }
    EXPECT_THROW(pool.run_all(tasks), std::bad_alloc) << failing;
    for (std::size_t i = 0; i < ran.size(); ++i)
      EXPECT_EQ(ran[i].load(), 1) << failing << " " << i;
  }
  std::vector<std::function<void()>> none;
  EXPECT_NO_THROW(pool.run_all(none));
}

}  // namespace
}  // namespace velquorin
