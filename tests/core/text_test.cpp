/*
 * Tests the text helpers: trimming, collapsing and blank checks that count Unicode spaces as
 * whitespace, line splitting of git output, lenient UTF-8 decoding, and how an error and its
 * causes are laid out.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include "core/error.hpp"

namespace velquorin {
namespace {

TEST(Text, TrimsUnicodeWhitespace) {
  EXPECT_EQ(trim_ws("\u00a0\t a b \u3000\n"), "a b");
  EXPECT_EQ(trim_ws("   "), "");
  EXPECT_EQ(normalize_ws("  Optional[ \n int ]  "), "Optional[ int ]");
  EXPECT_TRUE(is_blank(" \u2003\r\n"));
}

TEST(Text, SplitsGitOutputLines) {
  // The CR before each LF goes with the line end, the empty line between two newlines is kept, and
  // a final newline adds no trailing empty line.
  auto lines = split_lines("a\r\nb\n\nc");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "c");
  EXPECT_TRUE(split_lines("").empty());
  EXPECT_EQ(split_lines("x\n").size(), 1u);
}

TEST(Text, DecodesInvalidUtf8Leniently) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ok", "ok"},
      {"a\xff"
       "b",
       "a" + fffd + "b"},
      {"\xe2\x82", fffd},                    // truncated sequence: one replacement
      {"\xf0\x80\x80", fffd + fffd + fffd},  // overlong lead: each byte on its own
      {"\xed\xa0\x80", fffd + fffd + fffd},  // surrogate
      {"\xc3\xa9", "\xc3\xa9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_utf8_lossy(c.in), c.out);
  EXPECT_FALSE(is_valid_utf8("\xc3"));
  EXPECT_TRUE(is_valid_utf8("\xf0\x9f\x98\x80"));
}

TEST(Errors, FormatsCauseChains) {
  EXPECT_EQ(format_error(Error{"plain", {}}), "Error: plain\n");
  // A single cause is printed bare under "Caused by:". With two or more, each is numbered, and a
  // cause's later lines are indented to sit under its text.
  EXPECT_EQ(format_error(Error{"outer", {"inner"}}), "Error: outer\n\nCaused by:\n    inner\n");
  EXPECT_EQ(format_error(Error{"outer", {"one", "two\nlines"}}),
            "Error: outer\n\nCaused by:\n    0: one\n    1: two\n       lines\n");
}

}  // namespace
}  // namespace velquorin
