// The ASCII fast paths of trimming and whitespace normalisation give what the Unicode helpers give.
#include "python/text_fast.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/text.hpp"

namespace velquorin {
namespace {

TEST(TextFast, SameAsTheUnicodeHelpers) {
  const std::string texts[] = {
      "",
      " ",
      "\t\n\v\f\r ",
      "abc",
      "  a  b\tc \n",
      "a,  b",
      "\x01x\x1f",          // control characters that are not whitespace
      "\x7f",               // DEL
      "\xc2\xa0x\xc2\xa0",  // no-break spaces around
      "x\xc2\x85",          // next line at the end
      "\xe3\x80\x80y z",    // ideographic space at the start
      "a\xe2\x80\x83"
      "b",                    // em space inside
      "\xff a \xfe",          // invalid UTF-8 at both ends
      " \xc3\xa9t\xc3\xa9 ",  // letters outside ASCII
      "a\xe2\x80",            // truncated sequence at the end
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(trim_fast(text), trim_ws(text)) << text;
    EXPECT_EQ(normalize_fast(text), normalize_ws(text)) << text;
  }
}

}  // namespace
}  // namespace velquorin
