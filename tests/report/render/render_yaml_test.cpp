// Byte-for-byte YAML rendering of whole reports, and the scalar style of texts.
#include <gtest/gtest.h>

#include <string>

#include "report/render.hpp"
#include "report/render/report_samples.hpp"

namespace velquorin {
namespace {

std::string yaml(const AnalysisReport& report) {
  Result<std::string> rendered = render_yaml(report);
  EXPECT_TRUE(rendered.ok()) << (rendered.ok() ? "" : rendered.error().message);
  return rendered.ok() ? *rendered : std::string();
}

TEST(RenderYaml, SmallestReportIsSevenLines) {
  EXPECT_EQ(yaml(samples::smallest_report()),
            "schema_version: 1\n"
            "detail: normal\n"
            "scope:\n"
            "  changed_files: 3\n"
            "  changed_symbols: 0\n"
            "  changed_test_files: 1\n"
            "note: No Python file changes inside velquorin's symbol model were detected.\n");
}

TEST(RenderYaml, FullReportWithEveryKey) {
  EXPECT_EQ(yaml(samples::full_report()), R"(schema_version: 1
detail: full
scope:
  changed_files: 4
  changed_symbols: 2
  changed_test_files: 1
parse_errors:
  files: 2
inspect:
- symbol: pkg/service.py::Service.handle
  changes:
  - public signature
  - type annotations
  - implementation
  signature:
    before: def handle(self, request)
    after: 'def handle(self, request: Request, retries: int = 3)'
  complexity:
    status: increased
    metrics:
    - name: branches
      before: 1
      after: 3
    - name: nesting
      before: 2
      after: 2
    - name: with
      after: 1
  changed_tests:
  - tests/test_service.py::test_handle (2 callsites)
  unchanged_tests:
  - tests/test_other.py:12 (1 callsite)
  - +1 more
  unchanged_callers:
  - pkg/api.py::route (1 callsite)
  changed_callers:
  - pkg/cli.py::main (3 callsites)
  facts:
    change_kinds:
    - body changed
    - signature changed
    signals: []
    references:
      before: 5
      after: 2
      delta: -3
    test_references_after: 4
- symbol: pkg/util.py::helper
  changes:
  - added public function
  complexity:
    status: new
    metrics:
    - name: loops
      after: 2
  tests: no direct test references found
  facts:
    change_kinds:
    - added
    signals:
    - public symbol added
    - implementation changed without test movement
    references:
      before: 0
      after: 1
      delta: 1
    test_references_after: 0
omitted:
  symbol_changes: 3
  high_signal: 1
  low_signal: 2
  hint: use --limit 6 to show all high-signal items, --detail full for 2 low-signal facts
)");
}

// The `note` value of the smallest report holding `text`, as written after "note: ".
std::string yaml_note(const std::string& text) {
  AnalysisReport report = samples::smallest_report();
  report.note = text;
  const std::string out = yaml(report);
  const std::size_t start = out.find("\nnote: ");
  if (start == std::string::npos) return "<no note>";
  return out.substr(start + 7);
}

TEST(RenderYaml, ScalarStyleOfTexts) {
  struct Case {
    std::string text;
    std::string yaml;
  };
  const Case cases[] = {
      // Core-schema null, booleans, integers and floats are single-quoted.
      {"null", "'null'\n"},
      {"~", "'~'\n"},
      {"", "''\n"},
      {"true", "'true'\n"},
      {"False", "'False'\n"},
      {"12", "'12'\n"},
      {"-3", "'-3'\n"},
      {"0x1F", "'0x1F'\n"},
      {"+0x1f", "'+0x1f'\n"},
      {"0o17", "'0o17'\n"},
      {"-0b101", "'-0b101'\n"},
      {"1e3", "'1e3'\n"},
      {"-2.5E-3", "'-2.5E-3'\n"},
      {".5", "'.5'\n"},
      {"3.", "'3.'\n"},
      {"-.inf", "'-.inf'\n"},
      {".NaN", "'.NaN'\n"},
      // Leading-zero digit runs look like numbers.
      {"007", "'007'\n"},
      {"-012", "'-012'\n"},
      // Strings in the core schema stay plain.
      {"yes", "yes\n"},
      {"no review signals", "no review signals\n"},
      {"0x", "0x\n"},
      {"1.2.3", "1.2.3\n"},
      {"e3", "e3\n"},
      {".", ".\n"},
      {"-.nan", "-.nan\n"},
      {"pkg/mod.py::Cls.method", "pkg/mod.py::Cls.method\n"},
      {"+1 more", "+1 more\n"},
      // The emitter's own choice for indicator characters.
      {"a: b", "'a: b'\n"},
      {"- x", "'- x'\n"},
      {"#x", "'#x'\n"},
      {"x #y", "'x #y'\n"},
      {"it's", "it's\n"},
      {"'q'", "'''q'''\n"},
      // Line breaks give a literal block.
      {"one\ntwo", "|-\n  one\n  two\n"},
      {"one\n", "|\n  one\n"},
      // Kept trailing breaks in the last value: the emitter closes the document, so the line
      // break that print_report adds cannot join the text.
      {"one\n\n", "|+\n  one\n\n...\n"},
      // Unprintable characters fall back to double quotes; non-ASCII stays as it is.
      {"pkg/with\ttab.py", "\"pkg/with\\ttab.py\"\n"},
      {"caf\xc3\xa9/\xe6\xa8\xa1\xe5\x9d\x97.py", "caf\xc3\xa9/\xe6\xa8\xa1\xe5\x9d\x97.py\n"},
      // U+0085, U+2028 and U+2029 are line breaks to YAML 1.1 readers and ordinary characters
      // to YAML 1.2 readers: double quotes with their escapes read back alike everywhere, also
      // beside an ordinary line break or in a text that looks like a number.
      {"a\xc2\x85"
       "b.py",
       "\"a\\Nb.py\"\n"},
      {"x\xe2\x80\xa8y", "\"x\\Ly\"\n"},
      {"\xe2\x80\xa9 lead", "\"\\P lead\"\n"},
      {"one\ntwo\xe2\x80\xa8", "\"one\\ntwo\\L\"\n"},
      {"12\xc2\x85", "\"12\\N\"\n"},
      // Neighbours of those characters keep their plain style.
      {"\xc2\xa0nbsp \xe2\x80\xa7", "\xc2\xa0nbsp \xe2\x80\xa7\n"},
      // Invalid UTF-8 never reaches the emitter.
      {"bad\xff!", "bad\xef\xbf\xbd!\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(yaml_note(c.text), c.yaml) << c.text;
}

TEST(RenderYaml, MultiLineTextInsideListItem) {
  AnalysisReport report = samples::smallest_report();
  report.note.reset();
  ReportItem item;
  item.symbol = "m.py::f";
  item.changes = {"first\nsecond", "true"};
  report.inspect = {item};
  EXPECT_EQ(yaml(report),
            "schema_version: 1\n"
            "detail: normal\n"
            "scope:\n"
            "  changed_files: 3\n"
            "  changed_symbols: 0\n"
            "  changed_test_files: 1\n"
            "inspect:\n"
            "- symbol: m.py::f\n"
            "  changes:\n"
            "  - |-\n"
            "    first\n"
            "    second\n"
            "  - 'true'\n");
}

}  // namespace
}  // namespace velquorin
