// Escaping for the Markdown review: inline text, HTML, code spans, Mermaid labels, shortening.
#include "report/markdown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velquorin {
namespace {

// Markdown punctuation is escaped with a backslash, including the backslash itself, and `>`
// becomes `\>`. `<` becomes `&lt;` and `&` becomes `&amp;`, so an existing entity is shown
// literally. Newline, tab and carriage return are each replaced by the same three bytes, while
// valid non-ASCII UTF-8 is kept as it is.
TEST(MarkdownText, EscapesWhatWouldBecomeMarkup) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"pkg/util.py::slug", "pkg/util.py::slug"},
      {"a|b", "a\\|b"},
      {"__init__", "\\_\\_init\\_\\_"},
      {"[x](javascript:alert(1))", "\\[x\\]\\(javascript:alert\\(1\\)\\)"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert\\(1\\)\\>"},
      {"&amp; @team `code` *b* ~s~ $x$ #1 !",
       "&amp;amp; @\xE2\x80\x8Bteam \\`code\\` \\*b\\* \\~s\\~ \\$x\\$ \\#1 \\!"},
      {"new\nline\ttab\r", "new\xEF\xBF\xBDline\xEF\xBF\xBDtab\xEF\xBF\xBD"},
      {"back\\slash", "back\\\\slash"},
      {"\xC3\xBC.py", "\xC3\xBC.py"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(markdown_text(c.text), c.expected) << c.text;
}

// Characters are written as numeric references, for example `<` as `&#60;` and `_` as `&#95;`.
// Line breaks get the same replacement as in `markdown_text`.
TEST(MarkdownText, HtmlTextHasNoTagsOrEntities) {
  EXPECT_EQ(html_text("a<b>&\"c'_d"), "a&#60;b&#62;&#38;&#34;c&#39;&#95;d");
  EXPECT_EQ(html_text("pkg/a.py::C.m (x, y)"), "pkg/a.py::C.m (x, y)");
  EXPECT_EQ(html_text("</summary>\n"), "&#60;/summary&#62;\xEF\xBF\xBD");
}

// The fence is one backtick longer than the longest backtick run inside. Content that starts or
// ends with a backtick is padded with one space on each side, so "`x``", whose longest run is two,
// gets three-backtick fences. A run of 4000 backticks gets fences of 4001.
TEST(MarkdownText, CodeSpanFenceOutgrowsTheLongestBacktickRun) {
  EXPECT_EQ(code_span("f(a)"), "`f(a)`");
  EXPECT_EQ(code_span("f(a='`')"), "``f(a='`')``");
  EXPECT_EQ(code_span("`x``"), "``` `x`` ```");
  const std::string many(4000, '`');
  const std::string span = code_span("f(a='" + many + "')");
  EXPECT_EQ(span, std::string(4001, '`') + "f(a='" + many + "')" + std::string(4001, '`'));
}

// Characters that could end or alter a label become `#<code>;`. Non-ASCII becomes its code point
// (ü becomes `#252;`), and a newline or an invalid byte becomes `#65533;`.
TEST(MarkdownText, MermaidLabelsKeepOnlyHarmlessCharacters) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"pkg/app.py::main (2 callsites)", "pkg/app.py::main (2 callsites)"},
      {"a\"]; click s0 call x(\"", "a#34;#93;#59; click s0 call x(#34;"},
      {"<b>#1</b>", "#60;b#62;#35;1#60;/b#62;"},
      {"`md` |e| {f}\n%%x", "#96;md#96; #124;e#124; #123;f#125;#65533;#37;#37;x"},
      {"\xC3\xBC", "#252;"},
      {"bad\xFF", "bad#65533;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mermaid_label(c.text), c.expected) << c.text;
}

// The limit counts bytes, but the cut backs off to a character boundary. "a" followed by the two
// bytes of ü, with a limit of 2, keeps only "a". Text within the limit gets no trailing marker.
TEST(MarkdownText, ShortenNeverSplitsACharacter) {
  EXPECT_EQ(shorten_text("abc", 3), "abc");
  EXPECT_EQ(shorten_text("abcd", 3), "abc\xE2\x80\xA6");
  EXPECT_EQ(shorten_text("a\xC3\xBC", 2), "a\xE2\x80\xA6");
}

}  // namespace
}  // namespace velquorin
