// The exclude matcher against git's own gitignore matching (git check-ignore) over many
// generated and hand-picked pattern/path pairs, and hostile patterns that once backtracked.
#include "git/wildmatch.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "git/excluded_paths.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

// A fixed pseudo-random sequence, so a failure names the same pairs on every run.
struct Sequence {
  // Every Sequence starts from this state unless the caller sets another, as generated_paths does,
  // so patterns and paths come from different draws.
  std::uint64_t state = 0x2545f4914f6cdd1dULL;
  // Each call advances the state by one multiply-add step, wrapping modulo 2^64, and reduces the
  // high bits (state >> 33) modulo n into [0, n); n must be nonzero.
  std::size_t below(std::size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % n);
  }
};

// Joins one to five randomly drawn pieces into each pattern and keeps drawing until 160 distinct
// ones survive the filter below.
std::vector<std::string> generated_patterns() {
  const std::vector<std::string> pieces = {"a",   "b",    "ab",   "*",     "**",          "?",
                                           "/",   "[ab]", "[!a]", "[a-c]", "[[:alpha:]]", ".py",
                                           "**/", "/**",  "\\*",  "[]a]",  "[^b]",        "x"};
  Sequence sequence;
  std::set<std::string> out;
  while (out.size() < 160) {
    std::string pattern;
    // below(5) gives 0 to 4, so count runs from 1 to 5.
    const std::size_t count = 1 + sequence.below(5);
    for (std::size_t i = 0; i < count; ++i)
      pattern += pieces[sequence.below(pieces.size())];
    // Forms the settings refuse or read differently from a .gitignore line.
    if (pattern.find_first_not_of('/') == std::string::npos || pattern.front() == '!' ||
        pattern.rfind("//", 0) == 0 ||
        (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == "//"))
      continue;
    // A repeated draw changes nothing in the set, so the loop only ends on the 160th distinct
    // pattern.
    out.insert(pattern);
  }
  // The set is ordered, so the patterns come back sorted, not in the order they were drawn.
  return {out.begin(), out.end()};
}

// Builds 100 distinct paths of one to four names joined by "/", e.g. "a/x.py" at depth 2.
std::vector<std::string> generated_paths() {
  const std::vector<std::string> names = {"a", "b", "ab", "ba", "x.py", "a.py", "aab", "*", "]"};
  Sequence sequence;
  sequence.state = 7;
  std::set<std::string> out;
  while (out.size() < 100) {
    std::string path;
    const std::size_t depth = 1 + sequence.below(4);
    for (std::size_t i = 0; i < depth; ++i)
      path += (i > 0 ? "/" : "") + names[sequence.below(names.size())];
    out.insert(path);
  }
  return {out.begin(), out.end()};
}

// The paths of `paths` that git ignores with `pattern` as the only exclude pattern.
std::set<std::string> ignored_by_git(const testing::TempRepo& repo, const std::string& pattern,
                                     const std::string& paths_file) {
  // Rewritten for every pattern, so each git run reads only the current pattern from this file.
  repo.write("patterns", pattern + "\n");
  // --no-index judges the paths whether or not git tracks them, -z with --stdin reads and writes
  // NUL-separated paths, and core.ignoreCase=false keeps git case-sensitive like the comparison
  // below.
  const testing::CommandOutput run = testing::run_shell(
      repo.dir(),
      "git -c core.excludesFile=patterns -c core.ignoreCase=false check-ignore --no-index "
      "--stdin -z <" +
          testing::shell_quote(paths_file));
  std::set<std::string> out;
  std::size_t start = 0;
  // Cuts the output at each NUL: "a\0b/a\0" gives {"a", "b/a"}.
  for (std::size_t end; (end = run.out.find('\0', start)) != std::string::npos; start = end + 1)
    out.insert(run.out.substr(start, end - start));
  return out;
}

TEST(ExcludeMatching, AgreesWithGitCheckIgnore) {
  testing::TempRepo repo;
  std::vector<std::string> patterns = generated_patterns();
  const std::vector<std::string> picked = {
      "fixtures/", "/build",      "build/",      "*_pb2.py", "tests/fixtures/",
      "*.py",      "a/**/b",      "**/a",        "a/**",     "a/**/",
      "a**b",      "**",          "*",           "a[",       "[[:digit:]",
      "[[:foo:]]", "\\",          "ab\\",        "a/\\*",    "[a-]",
      "[!]a]",     "*/",          "/a/",         "a/*",      "a/b/",
      "x.py/",     "[[:punct:]]", "[[:alnum:]]*"};
  // Hand-picked patterns run after the generated ones; one that repeats a generated pattern is
  // simply checked twice.
  patterns.insert(patterns.end(), picked.begin(), picked.end());
  const std::vector<std::string> paths = generated_paths();
  std::string listing;
  // Each path ends with a NUL, the form --stdin -z reads.
  for (const std::string& path : paths)
    listing += path + '\0';
  repo.write("paths", listing);
  const std::string paths_file = (repo.dir() / "paths").string();

  for (const std::string& pattern : patterns) {
    const std::set<std::string> expected = ignored_by_git(repo, pattern, paths_file);
    // The pattern is compiled alone, as git sees it alone in the patterns file.
    const ExcludeSet set = compile_excludes({pattern});
    for (const std::string& path : paths) {
      EXPECT_EQ(is_excluded(set, path), expected.count(path) == 1)
          << "pattern " << pattern << " path " << path;
    }
  }
}

// Shapes that cost git's backtracking minutes or hours: one pass each here (a return to
// backtracking would not finish).
TEST(ExcludeMatching, HostileShapesStayLinear) {
  // Fifty "a" with no "b" anywhere, so a pattern ending in "b" can never match and a backtracking
  // matcher tries every split.
  const std::string long_name(50, 'a');
  std::string deep;
  for (int i = 0; i < 20; ++i)
    deep += "d/";
  std::string stars;
  for (int i = 0; i < 10; ++i)
    stars += "**/";
  struct Case {
    std::string pattern;
    std::string path;
  };
  // No case matches, so each call must walk the whole path before answering false.
  const Case cases[] = {
      {"*a*a*a*a*a*a*a*a*a*a*a*a*a*b", long_name + "/x.py"},
      {"/" + stars + "x", deep + "y.py"},
      {stars + "*a*a*a*a*a*a*a*b", deep + long_name + ".py"},
  };
  for (const Case& c : cases) {
    const ExcludeSet set = compile_excludes({c.pattern});
    // A hundred calls per case multiply any superlinear cost; only the answer is asserted.
    for (int i = 0; i < 100; ++i)
      EXPECT_FALSE(is_excluded(set, c.path)) << c.pattern;
  }
}

}  // namespace
}  // namespace velquorin
