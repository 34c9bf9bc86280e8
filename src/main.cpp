// Program entry of the velquorin executable.
#include <string>
#include <vector>

#include "run/run_analysis.hpp"

// jemalloc's settings for this short-lived process: transparent huge pages for its arenas and
// no returning of freed pages to the system, so the records of a run (parsed or taken from
// the cache) cost far fewer page faults. MALLOC_CONF still overrides them.
extern "C" const char* malloc_conf;
const char* malloc_conf = "thp:always,dirty_decay_ms:-1,muzzy_decay_ms:-1";

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return velquorin::run_program(args);
}
