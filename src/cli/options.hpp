// The resolved options of one run and the enumerations the command line offers.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/resolution.hpp"
#include "git/worktree_revision.hpp"

namespace velquorin {

enum class OutputFormat { yaml, json };

// Ordered: report shaping compares levels (at least verbose, exactly full).
enum class DetailLevel { normal = 0, verbose = 1, full = 2 };

const char* detail_level_name(DetailLevel level);

// Either all items, or a positive maximum count.
struct ItemLimit {
  bool all = false;
  std::uint64_t count = 5;
};

struct RunOptions {
  std::string repo = ".";
  std::string base = "main";
  std::string head = "HEAD";
  OutputFormat format = OutputFormat::yaml;
  DetailLevel detail = DetailLevel::normal;
  ItemLimit limit;
  std::uint64_t caller_preview_limit = 4;
  bool allow_parse_errors = false;
  Resolution resolution = Resolution::names;
  // The base was chosen (RANGE, --base, a setting); otherwise the run may discover another
  // when "main" names no commit.
  bool base_explicit = false;
  // RANGE was LEFT...RIGHT: the run compares the merge base of `base` and `head` with `head`.
  bool symmetric_range = false;
};

}  // namespace velquorin
