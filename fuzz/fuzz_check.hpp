// Harness helper: a broken property aborts the run, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

// Aborts with `message` unless `condition` holds.
#define FUZZ_CHECK(condition, message)                                                   \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, message); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
