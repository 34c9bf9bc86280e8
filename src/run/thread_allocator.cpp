// The checked first allocation of a thread.
#include "run/thread_allocator.hpp"

#include <cstdlib>
#include <mutex>

#include "core/address_space.hpp"

namespace velquorin {

bool start_thread_allocator() noexcept {
  // One setup at a time, so that two threads do not both count on the same free space.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (!address_space_available(kThreadAllocatorHeadroom)) return false;
  void* first = std::malloc(64);
  if (first == nullptr) return false;
  asm volatile("" : : "r"(first) : "memory");  // kept, not optimised away
  std::free(first);
  return true;
}

}  // namespace velquorin
