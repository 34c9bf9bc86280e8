// How much a report shows: the detail level and the item limit that report shaping reads.
#pragma once

#include <cstdint>

namespace velquorin {

// Ordered: report shaping compares levels (at least verbose, exactly full).
enum class DetailLevel { normal = 0, verbose = 1, full = 2 };

// The level's name as the report and the command line write it.
const char* detail_level_name(DetailLevel level);

// Either all items, or a positive maximum count.
struct ItemLimit {
  bool all = false;
  std::uint64_t count = 5;
};

}  // namespace velquorin
