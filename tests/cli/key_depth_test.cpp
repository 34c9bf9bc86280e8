// Counting the dotted parts of keys and table headers without reading dots inside strings and
// comments as separators.
#include "cli/key_depth.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velquorin {
namespace {

// `count` parts "a" joined by `dot`.
std::string dotted(std::size_t count, const std::string& dot = ".") {
  // Since the loop adds count - 1 separators, dotted(3, " . ") is "a . a . a", and a count of 0
  // still gives one part.
  std::string out = "a";
  for (std::size_t i = 1; i < count; ++i)
    out += dot + "a";
  return out;
}

// The cases put the limit between 64 parts and 65. The result is the 1-based line of the first
// too-deep key or header, whether plain, inline or array-of-tables. Dots inside quotes, comments,
// strings or numbers are not counted, and after an unclosed string, reading goes on at the next
// line.
TEST(LineOfDeepKey, CountsKeysAndHeadersOnly) {
  const std::string long_dots(500, '.');
  struct Case {
    std::string text;
    std::optional<std::size_t> line;
  };
  const Case cases[] = {
      {"[x]\n" + dotted(64) + " = 1\n", std::nullopt},
      {"[x]\n" + dotted(65) + " = 1\n", 2},
      {"[" + dotted(65) + "]\n", 1},
      {"[[" + dotted(65, " . ") + "]]\n", 1},
      {"x = { " + dotted(65) + " = 1 }\n", 1},
      {"\n\n'q'." + dotted(64, ".\"b\".") + " = 1\n", 3},
      {"[x]\n\"" + long_dots + "\" = 1\n", std::nullopt},
      {"'" + long_dots + "'.b = 1\n", std::nullopt},
      {"# " + dotted(100) + "\n", std::nullopt},
      {"s = \"" + dotted(100) + "\"\n", std::nullopt},
      {"s = \"\\\"" + dotted(100) + "\"\n", std::nullopt},
      {"s = '''\n" + dotted(100) + "\n'''\n", std::nullopt},
      {"s = \"\"\"\n" + dotted(100) + "\"\"\"\"\nt." + dotted(65) + " = 1\n", 3},
      {"v = [1.5, 2.5, 1979-05-27T07:32:00.999]\n", std::nullopt},
      {"s = \"unclosed\n" + dotted(65) + " = 1\n", 2},
  };
  // Only the first 80 characters are printed, which keeps the 500-dot inputs short in failure
  // output.
  for (const Case& c : cases)
    EXPECT_EQ(line_of_deep_key(c.text), c.line) << c.text.substr(0, 80);
}

}  // namespace
}  // namespace velquorin
