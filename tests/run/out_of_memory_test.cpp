// Running out of memory is a run error: under a lowered address-space limit the executable
// either reports as usual or prints the out-of-memory error with status 1 and nothing on
// standard output; it is never ended by a signal (std::bad_alloc's abort, tree-sitter's).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_shell;
using testing::shell_quote;
using testing::TempRepo;

TEST(OutOfMemory, LowAddressSpaceLimitGivesTheErrorNeverASignal) {
#ifdef VELQUORIN_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limits";
#endif
  TempRepo repo;
  repo.write("pkg/util.py", "def target(value):\n    return value\n");
  repo.commit("base");
  // About 1.4 MB of calls: its syntax tree and records need far more than its text.
  std::string calls = "from pkg.util import target\n\n\n";
  for (int i = 0; i < 25000; ++i)
    calls += "def c" + std::to_string(i) + "(v):\n    return target(v).m(v).n(target(v))\n\n\n";
  repo.write("pkg/calls.py", calls);
  repo.write("pkg/util.py", "def target(value):\n    return value + 1\n");
  repo.commit("head");

  int errors = 0;
  int reports = 0;
  // From hardly more than the loaded program itself (the allocator's setup of the main thread
  // and of each worker thread), through too little for parsing the big file (tree-sitter's
  // allocations, the grammar's and ours) and enough for parsing but not for the analysis, up
  // to enough for the whole run.
  for (int limit_mb : {20, 22, 24, 26, 28, 30,  32,  36,  40,  44,  48,  52,  56,
                       60, 64, 72, 80, 90, 100, 120, 140, 170, 200, 230, 2000}) {
    for (const char* range : {"main..HEAD", "main"}) {
      // The record cache (inside the repository's git folder, gone with it) is written by
      // the runs that get far enough, and read by the later ones.
      const std::string command = "ulimit -v " + std::to_string(limit_mb * 1024) +
                                  " && VELQUORIN_CACHE_DIR=" +
                                  shell_quote((repo.dir() / ".git" / "velquorin-cache").string()) +
                                  " exec " + shell_quote(VELQUORIN_BINARY) + " " + range;
      const auto out = run_shell(repo.dir(), command);
      SCOPED_TRACE(std::to_string(limit_mb) + " MB, " + range + ": " + out.err);
      ASSERT_NE(out.status, -1) << "ended by a signal";
      // Too little even for loading the program's libraries: the dynamic loader says so.
      if (out.status == 127 &&
          out.err.find("error while loading shared libraries") != std::string::npos)
        continue;
      if (out.status == 0) {
        EXPECT_NE(out.out.find("schema_version: 1"), std::string::npos);
        ++reports;
        continue;
      }
      EXPECT_EQ(out.status, 1);
      EXPECT_EQ(out.out, "");
      EXPECT_TRUE(std::regex_match(out.err, std::regex("Error: out of memory while [^\n]+\n")));
      ++errors;
    }
  }
  EXPECT_GT(errors, 0);
  EXPECT_GT(reports, 0);
}

}  // namespace
}  // namespace velquorin
