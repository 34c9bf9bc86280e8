// The work pool hands an exception that escaped a task on a worker thread (which would
// otherwise end the process with a signal) to the thread that waits for the pool.
#include "run/work_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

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

}  // namespace
}  // namespace velquorin
