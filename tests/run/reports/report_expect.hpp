// Shared check for the whole-report tests: runs velquorin in a repository and compares
// standard output byte for byte with the expected report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_repo.hpp"

namespace velquorin::testing {

// Runs velquorin with `args` in `repo` and expects a successful run printing exactly `expected`.
inline void expect_report(const TempRepo& repo, const std::vector<std::string>& args,
                          const std::string& expected) {
  CommandOutput out = run_velquorin(repo.dir(), args);
  std::string shown;
  for (const auto& arg : args)
    shown += " " + arg;
  EXPECT_EQ(out.status, 0) << "velquorin" << shown << "\n" << out.err;
  EXPECT_EQ(out.err, "") << "velquorin" << shown;
  EXPECT_EQ(out.out, expected) << "velquorin" << shown;
}

}  // namespace velquorin::testing
