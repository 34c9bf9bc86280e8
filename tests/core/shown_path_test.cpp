// Control characters of paths and foreign message texts become "\xNN" escapes on standard error,
// and bytes that are not UTF-8 become U+FFFD.
#include "core/shown_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velquorin {
namespace {

using namespace std::string_literals;

TEST(ShownPath, EscapesEveryControlCharacterAndNothingElse) {
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"pkg/mod.py", "pkg/mod.py"},
      {"", ""},
      {"a\tb.py", "a\\x09b.py"},
      {"new\nline.py", "new\\x0aline.py"},
      {"\r", "\\x0d"},
      {"nul\0.py"s, "nul\\x00.py"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"\x1f\x7f", "\\x1f\\x7f"},
      // U+0080-U+009F (C1 controls such as the one-byte CSI U+009B) by their code points.
      {"\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f", "\\x80\\x85\\x9b\\x9f"},
      // Their neighbours, other non-ASCII text, backslashes and U+FFFD stay as they are; bytes
      // that are not UTF-8 become U+FFFD.
      {"\xc2\xa0\xc2\x7f", "\xc2\xa0\xef\xbf\xbd\\x7f"},
      {"caf\xc3\xa9 \xe2\x80\xa8 \xef\xbf\xbd \\x41",
       "caf\xc3\xa9 \xe2\x80\xa8 \xef\xbf\xbd \\x41"},
      {"end\xc2", "end\xef\xbf\xbd"},
      {"bad\xff/\xfe.py", "bad\xef\xbf\xbd/\xef\xbf\xbd.py"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown_path(c.path), c.shown) << c.path;
}

TEST(ShownMessageText, KeepsLineFeedsOnly) {
  EXPECT_EQ(shown_message_text("fatal: bad\n\tpath '\x1b[31mx\r'\nhint"),
            "fatal: bad\n\\x09path '\\x1b[31mx\\x0d'\nhint");
}

}  // namespace
}  // namespace velquorin
