// Program entry of the velquorin executable.
#include <string>
#include <vector>

#include "core/address_space.hpp"
#include "core/out_of_memory.hpp"
#include "run/run_analysis.hpp"
#include "run/thread_allocator.hpp"

// jemalloc's settings for this short-lived process: transparent huge pages for its arenas and
// no returning of freed pages to the system, so the records of a run (parsed or taken from
// the cache) cost far fewer page faults. MALLOC_CONF still overrides them.
extern "C" const char* malloc_conf;
const char* malloc_conf = "thp:always,dirty_decay_ms:-1,muzzy_decay_ms:-1";

int main(int argc, char** argv) {
  // The main thread's allocator was set up before main; with less than this left it may have
  // been set up broken (see run/thread_allocator.hpp), and a run could not get far anyway.
  if (!velquorin::address_space_available(velquorin::kThreadAllocatorHeadroom)) {
    velquorin::exit_out_of_memory("starting", {});
  }
  std::vector<std::string> args(argv, argv + argc);
  return velquorin::run_program(args);
}
