// Byte-for-byte JSON rendering of whole reports, and the string escaping table.
#include <gtest/gtest.h>

#include <string>

#include "report/render.hpp"
#include "report/render/report_samples.hpp"

namespace velquorin {
namespace {

// The JSON is indented by two spaces, keys come in a fixed order, and there is no trailing
// newline. The note is present because no symbol changed.
TEST(RenderJson, SmallestReportIsTenLines) {
  EXPECT_EQ(
      render_json(samples::smallest_report()),
      "{\n"
      "  \"schema_version\": 1,\n"
      "  \"detail\": \"normal\",\n"
      "  \"scope\": {\n"
      "    \"changed_files\": 3,\n"
      "    \"changed_symbols\": 0,\n"
      "    \"changed_test_files\": 1\n"
      "  },\n"
      "  \"note\": \"No Python file changes inside velquorin's symbol model were detected.\"\n"
      "}");
}

// Each item's keys come in the order symbol, changes, signature, complexity, test lists, caller
// lists, facts. A metric with no before side leaves out the "before" key. An item without test
// references gets a "tests" string instead of the lists. The reference delta -3 is after 2 minus
// before 5.
TEST(RenderJson, FullReportWithEveryKey) {
  EXPECT_EQ(render_json(samples::full_report()), R"json({
  "schema_version": 1,
  "detail": "full",
  "scope": {
    "changed_files": 4,
    "changed_symbols": 2,
    "changed_test_files": 1
  },
  "parse_errors": {
    "files": 2
  },
  "inspect": [
    {
      "symbol": "pkg/service.py::Service.handle",
      "changes": [
        "public signature",
        "type annotations",
        "implementation"
      ],
      "signature": {
        "before": "def handle(self, request)",
        "after": "def handle(self, request: Request, retries: int = 3)"
      },
      "complexity": {
        "status": "increased",
        "metrics": [
          {
            "name": "branches",
            "before": 1,
            "after": 3
          },
          {
            "name": "nesting",
            "before": 2,
            "after": 2
          },
          {
            "name": "with",
            "after": 1
          }
        ]
      },
      "changed_tests": [
        "tests/test_service.py::test_handle (2 callsites)"
      ],
      "unchanged_tests": [
        "tests/test_other.py:12 (1 callsite)",
        "+1 more"
      ],
      "unchanged_callers": [
        "pkg/api.py::route (1 callsite)"
      ],
      "changed_callers": [
        "pkg/cli.py::main (3 callsites)"
      ],
      "facts": {
        "change_kinds": [
          "body changed",
          "signature changed"
        ],
        "signals": [],
        "references": {
          "before": 5,
          "after": 2,
          "delta": -3
        },
        "test_references_after": 4
      }
    },
    {
      "symbol": "pkg/util.py::helper",
      "changes": [
        "added public function"
      ],
      "complexity": {
        "status": "new",
        "metrics": [
          {
            "name": "loops",
            "after": 2
          }
        ]
      },
      "tests": "no direct test references found",
      "facts": {
        "change_kinds": [
          "added"
        ],
        "signals": [
          "public symbol added",
          "implementation changed without test movement"
        ],
        "references": {
          "before": 0,
          "after": 1,
          "delta": 1
        },
        "test_references_after": 0
      }
    }
  ],
  "omitted": {
    "symbol_changes": 3,
    "high_signal": 1,
    "low_signal": 2,
    "hint": "use --limit 6 to show all high-signal items, --detail full for 2 low-signal facts"
  }
})json");
}

// Optional keys are dropped rather than written as null. Here that covers the note, the zero-count
// parse_errors, the unset signature and complexity of the item, and the high_signal count of 0.
TEST(RenderJson, AbsentOptionalKeysAreLeftOut) {
  AnalysisReport report = samples::smallest_report();
  report.note.reset();
  report.parse_errors = ParseErrorSummary{0};  // a zero count is never written
  ReportItem item;
  item.symbol = "m.py::f";
  item.changes = {"implementation"};
  report.inspect = {item};
  // The fields are symbol_changes 2, high_signal 0 and low_signal 2, followed by the hint, as the
  // expected output shows.
  report.omitted = OmittedSummary{2, 0, 2, "use --format json --detail full for full details"};
  EXPECT_EQ(render_json(report),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"detail\": \"normal\",\n"
            "  \"scope\": {\n"
            "    \"changed_files\": 3,\n"
            "    \"changed_symbols\": 0,\n"
            "    \"changed_test_files\": 1\n"
            "  },\n"
            "  \"inspect\": [\n"
            "    {\n"
            "      \"symbol\": \"m.py::f\",\n"
            "      \"changes\": [\n"
            "        \"implementation\"\n"
            "      ]\n"
            "    }\n"
            "  ],\n"
            "  \"omitted\": {\n"
            "    \"symbol_changes\": 2,\n"
            "    \"low_signal\": 2,\n"
            "    \"hint\": \"use --format json --detail full for full details\"\n"
            "  }\n"
            "}");
}

// The `note` member line of the smallest report holding `text`.
std::string json_note(const std::string& text) {
  // The note is the last member of the smallest report, so its value runs up to the closing "\n}".
  AnalysisReport report = samples::smallest_report();
  report.note = text;
  const std::string json = render_json(report);
  const std::size_t start = json.find("  \"note\": ");
  // 10 is the length of the two-space indent plus `"note": `, and the extra 2 drops the final
  // "\n}". What is left is the quoted value alone.
  return json.substr(start + 10, json.size() - start - 10 - 2);
}

TEST(RenderJson, StringEscaping) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"a/b.py", R"("a/b.py")"},
      {"pkg/with\ttab.py", R"("pkg/with\ttab.py")"},
      {"\b\f\n\r", R"("\b\f\n\r")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1b\x1f", R"("\u0001\u001b\u001f")"},
      {"del\x7f", "\"del\x7f\""},
      {"caf\xc3\xa9/\xe6\xa8\xa1\xe5\x9d\x97.py", "\"caf\xc3\xa9/\xe6\xa8\xa1\xe5\x9d\x97.py\""},
      {"line\xe2\x80\xa8sep", "\"line\xe2\x80\xa8sep\""},
      {"", R"("")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json_note(c.text), c.json) << c.text;
}

// An invalid byte is replaced by the same three bytes the Markdown helpers use, and the rest of
// the text is kept.
TEST(RenderJson, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(json_note("bad\xff!"), "\"bad\xef\xbf\xbd!\"");
}

}  // namespace
}  // namespace velquorin
