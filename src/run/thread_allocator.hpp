// Setting up a thread's allocator state while there is room for it. jemalloc sets up a
// thread's arena and cache on its first allocation and, when the address space is exhausted at
// that moment, leaves a broken cache behind that crashes the next allocation instead of
// failing it; so every thread of the program makes that first allocation under a check.
#pragma once

#include <cstddef>

namespace velquorin {

// Address space that a thread's allocator setup may need at most (a new arena's first blocks
// and the thread cache, with room to spare); also what the program wants free when it starts.
inline constexpr std::size_t kThreadAllocatorHeadroom = std::size_t{32} << 20;

// Makes the calling thread's first allocation when that much address space is free: true.
// Otherwise false, having allocated nothing: the thread must then not allocate at all (it may
// still free what others allocated, which needs no setup). One thread at a time.
bool start_thread_allocator() noexcept;

}  // namespace velquorin
