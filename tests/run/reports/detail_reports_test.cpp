// Whole reports at each detail level on one repository with callers, tests, a signature
// change, a complexity rise and a low-signal addition; caller previews cut by their limit.
#include <gtest/gtest.h>

#include "run/reports/report_expect.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::expect_report;
using testing::TempRepo;

// parse gains a parameter and is called from an unchanged module (at module level and from two
// functions) and from an unchanged test; _scale gains two branches and is called from a
// function of its own, changed file; _unused is a new private function.
class DetailReports : public ::testing::Test {
 protected:
  // Builds two commits, tagging the first as base, so every test can name the range base..HEAD;
  // only pkg/core.py differs between them, which is why each report counts one changed file and no
  // changed test files.
  void SetUp() override {
    // In the base revision _scale has no branch, which gives its branches metric before: 0, and
    // total's single call to it is the one callsite later listed under changed_callers.
    repo.write("pkg/core.py", R"py(def parse(text):
    return text.strip()


def _scale(x):
    return x * 2


def total(values):
    return sum(_scale(v) for v in values)
)py");
    repo.write("pkg/cli.py", R"py(from pkg.core import parse

DEFAULT = parse("x")


def main(argv):
    return parse(argv[0])


def again(argv):
    parse(argv[1])
    return parse(argv[2])
)py");
    // The test imports parse and calls it once; the call is the single previewed callsite, while
    // the import and the call together make test_references_after: 2.
    repo.write("tests/test_cli.py", R"py(from pkg.core import parse


def test_parse():
    assert parse(" a ") == "a"
)py");
    repo.commit("base");
    repo.git("tag base");
    // The head adds strict=False to parse, a signature change with untouched callers; it adds two
    // if statements to _scale, taking branches from 0 to 2; and it adds the private _unused, which
    // nothing calls.
    repo.write("pkg/core.py", R"py(def parse(text, strict=False):
    return text.strip()


def _scale(x):
    if x > 10:
        return x
    if x < 0:
        return 0
    return x * 2


def total(values):
    return sum(_scale(v) for v in values)


def _unused():
    return None
)py");
    repo.commit("head");
  }
  // Google Test builds a new fixture, and so a new repository, for each test.
  TempRepo repo;
};

// At default detail the added private _unused is low signal: it is only counted under omitted, and
// the shown items carry no facts block. Callers appear in byte order of their labels, which puts
// pkg/cli.py:3 before pkg/cli.py::again, unlike their order in the file.
TEST_F(DetailReports, NormalShowsHighSignalItemsWithPreviews) {
  expect_report(repo, {"base..HEAD"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 3
  changed_test_files: 0
inspect:
- symbol: pkg/core.py::parse
  changes:
  - public signature
  signature:
    before: parse(text)
    after: parse(text, strict=False)
  unchanged_tests:
  - tests/test_cli.py::test_parse (1 callsite)
  unchanged_callers:
  - pkg/cli.py:3 (1 callsite)
  - pkg/cli.py::again (2 callsites)
  - pkg/cli.py::main (1 callsite)
- symbol: pkg/core.py::_scale
  changes:
  - implementation
  complexity:
    status: increased
    metrics:
    - name: branches
      before: 0
      after: 2
  tests: no direct test references found
  changed_callers:
  - pkg/core.py::total (1 callsite)
omitted:
  symbol_changes: 1
  low_signal: 1
  hint: use --format json --detail full for full details

)yaml");
}

// Full detail lists every change, including _unused with an empty signals list. It also overrides
// both --limit 1 and --caller-preview-limit 1: all three items and all three callers of parse
// appear, and no omitted section is printed.
TEST_F(DetailReports, FullShowsEveryChangeWithFactsAndUncutPreviews) {
  const std::vector<std::string> args = {
      "base..HEAD", "--detail", "full", "--limit", "1", "--caller-preview-limit", "1"};
  expect_report(repo, args, R"yaml(schema_version: 1
detail: full
scope:
  changed_files: 1
  changed_symbols: 3
  changed_test_files: 0
inspect:
- symbol: pkg/core.py::parse
  changes:
  - public signature
  signature:
    before: parse(text)
    after: parse(text, strict=False)
  unchanged_tests:
  - tests/test_cli.py::test_parse (1 callsite)
  unchanged_callers:
  - pkg/cli.py:3 (1 callsite)
  - pkg/cli.py::again (2 callsites)
  - pkg/cli.py::main (1 callsite)
  facts:
    change_kinds:
    - signature changed
    signals:
    - public signature changed
    - signature changed with unchanged callers
    references:
      before: 5
      after: 5
      delta: 0
    test_references_after: 2
- symbol: pkg/core.py::_scale
  changes:
  - implementation
  complexity:
    status: increased
    metrics:
    - name: branches
      before: 0
      after: 2
  tests: no direct test references found
  changed_callers:
  - pkg/core.py::total (1 callsite)
  facts:
    change_kinds:
    - body changed
    signals:
    - complexity increased
    - implementation changed without test movement
    references:
      before: 1
      after: 1
      delta: 0
    test_references_after: 0
- symbol: pkg/core.py::_unused
  changes:
  - added private function
  complexity:
    status: new
  facts:
    change_kinds:
    - added
    signals: []
    references:
      before: 0
      after: 0
      delta: 0
    test_references_after: 0

)yaml");

  // The same arguments plus --json must give the same content as JSON; expect_report removes
  // --json again when it checks the review formats, which expect three items here.
  std::vector<std::string> json_args = args;
  json_args.push_back("--json");
  expect_report(repo, json_args, R"json({
  "schema_version": 1,
  "detail": "full",
  "scope": {
    "changed_files": 1,
    "changed_symbols": 3,
    "changed_test_files": 0
  },
  "inspect": [
    {
      "symbol": "pkg/core.py::parse",
      "changes": [
        "public signature"
      ],
      "signature": {
        "before": "parse(text)",
        "after": "parse(text, strict=False)"
      },
      "unchanged_tests": [
        "tests/test_cli.py::test_parse (1 callsite)"
      ],
      "unchanged_callers": [
        "pkg/cli.py:3 (1 callsite)",
        "pkg/cli.py::again (2 callsites)",
        "pkg/cli.py::main (1 callsite)"
      ],
      "facts": {
        "change_kinds": [
          "signature changed"
        ],
        "signals": [
          "public signature changed",
          "signature changed with unchanged callers"
        ],
        "references": {
          "before": 5,
          "after": 5,
          "delta": 0
        },
        "test_references_after": 2
      }
    },
    {
      "symbol": "pkg/core.py::_scale",
      "changes": [
        "implementation"
      ],
      "complexity": {
        "status": "increased",
        "metrics": [
          {
            "name": "branches",
            "before": 0,
            "after": 2
          }
        ]
      },
      "tests": "no direct test references found",
      "changed_callers": [
        "pkg/core.py::total (1 callsite)"
      ],
      "facts": {
        "change_kinds": [
          "body changed"
        ],
        "signals": [
          "complexity increased",
          "implementation changed without test movement"
        ],
        "references": {
          "before": 1,
          "after": 1,
          "delta": 0
        },
        "test_references_after": 0
      }
    },
    {
      "symbol": "pkg/core.py::_unused",
      "changes": [
        "added private function"
      ],
      "complexity": {
        "status": "new"
      },
      "facts": {
        "change_kinds": [
          "added"
        ],
        "signals": [],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    }
  ]
}
)json");
}

// --verbose keeps the default cut of low-signal items, so _unused stays omitted, but it adds the
// facts block to each shown item.
TEST_F(DetailReports, VerboseAddsFactsAndOverridesDetailFull) {
  const std::string expected = R"yaml(schema_version: 1
detail: verbose
scope:
  changed_files: 1
  changed_symbols: 3
  changed_test_files: 0
inspect:
- symbol: pkg/core.py::parse
  changes:
  - public signature
  signature:
    before: parse(text)
    after: parse(text, strict=False)
  unchanged_tests:
  - tests/test_cli.py::test_parse (1 callsite)
  unchanged_callers:
  - pkg/cli.py:3 (1 callsite)
  - pkg/cli.py::again (2 callsites)
  - pkg/cli.py::main (1 callsite)
  facts:
    change_kinds:
    - signature changed
    signals:
    - public signature changed
    - signature changed with unchanged callers
    references:
      before: 5
      after: 5
      delta: 0
    test_references_after: 2
- symbol: pkg/core.py::_scale
  changes:
  - implementation
  complexity:
    status: increased
    metrics:
    - name: branches
      before: 0
      after: 2
  tests: no direct test references found
  changed_callers:
  - pkg/core.py::total (1 callsite)
  facts:
    change_kinds:
    - body changed
    signals:
    - complexity increased
    - implementation changed without test movement
    references:
      before: 1
      after: 1
      delta: 0
    test_references_after: 0
omitted:
  symbol_changes: 1
  low_signal: 1
  hint: use --format json --detail full for full details

)yaml";
  expect_report(repo, {"base..HEAD", "--verbose"}, expected);
  // Combined with --verbose, --detail full does not bring _unused back; the output is byte for
  // byte the same as with --verbose alone.
  expect_report(repo, {"base..HEAD", "--verbose", "--detail", "full"}, expected);
  expect_report(repo, {"base..HEAD", "--detail", "verbose"}, expected);
}

// A preview limit of 1 keeps the first caller by label and replaces the other two with a count.
// _scale's lone changed caller and parse's lone test are within the limit and appear uncut.
TEST_F(DetailReports, CallerPreviewLimitCutsWithACountOfTheRest) {
  expect_report(repo, {"base..HEAD", "--caller-preview-limit", "1"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 3
  changed_test_files: 0
inspect:
- symbol: pkg/core.py::parse
  changes:
  - public signature
  signature:
    before: parse(text)
    after: parse(text, strict=False)
  unchanged_tests:
  - tests/test_cli.py::test_parse (1 callsite)
  unchanged_callers:
  - pkg/cli.py:3 (1 callsite)
  - +2 more
- symbol: pkg/core.py::_scale
  changes:
  - implementation
  complexity:
    status: increased
    metrics:
    - name: branches
      before: 0
      after: 2
  tests: no direct test references found
  changed_callers:
  - pkg/core.py::total (1 callsite)
omitted:
  symbol_changes: 1
  low_signal: 1
  hint: use --format json --detail full for full details

)yaml");

  // Options also work in name=value form. With --limit=1 only parse is shown, so _scale (high
  // signal) and _unused (low signal) both go to omitted, giving symbol_changes 2; the hint names
  // the limit that would show both high-signal items. A preview limit of 2 leaves one of parse's
  // three callers as +1 more.
  expect_report(repo, {"base..HEAD", "--caller-preview-limit=2", "--limit=1", "--json"},
                R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 1,
    "changed_symbols": 3,
    "changed_test_files": 0
  },
  "inspect": [
    {
      "symbol": "pkg/core.py::parse",
      "changes": [
        "public signature"
      ],
      "signature": {
        "before": "parse(text)",
        "after": "parse(text, strict=False)"
      },
      "unchanged_tests": [
        "tests/test_cli.py::test_parse (1 callsite)"
      ],
      "unchanged_callers": [
        "pkg/cli.py:3 (1 callsite)",
        "pkg/cli.py::again (2 callsites)",
        "+1 more"
      ]
    }
  ],
  "omitted": {
    "symbol_changes": 2,
    "high_signal": 1,
    "low_signal": 1,
    "hint": "use --limit 2 to show all high-signal items, --detail full for 1 low-signal facts"
  }
}
)json");
}

}  // namespace
}  // namespace velquorin
