// Whole reports on small repositories: the no-change note, low-signal omissions, item limits
// with their hints, and tolerated parse errors, in YAML and JSON.
#include <gtest/gtest.h>

#include "run/reports/report_expect.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::expect_report;
using testing::TempRepo;

// Both files change between base and HEAD, so changed_files is 2, but no Python symbol differs.
// The report carries the note instead of inspect or omitted.
TEST(ShapingReports, NoSymbolChangeGivesTheNote) {
  TempRepo repo;
  repo.write("README.md", "first\n");
  repo.write("pkg/app.py", "def run():\n    return 1\n");
  repo.commit("base");
  repo.git("tag base");
  // A comment inside a body does not change its fingerprint; a README is no Python at all.
  repo.write("README.md", "second\n");
  repo.write("pkg/app.py", "def run():\n    # why one\n    return 1\n");
  repo.commit("docs");

  expect_report(repo, {"base..HEAD"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 2
  changed_symbols: 0
  changed_test_files: 0
note: No Python file changes inside velquorin's symbol model were detected.

)yaml");

  // The empty commit makes HEAD~1..HEAD a range with no changed files at all, and the JSON report
  // still has the note with every scope count at 0.
  repo.git("commit -q --allow-empty -m empty");
  expect_report(repo, {"HEAD~1..HEAD", "--json"}, R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 0,
    "changed_symbols": 0,
    "changed_test_files": 0
  },
  "note": "No Python file changes inside velquorin's symbol model were detected."
}
)json");
}

// Three files change: util.py, the renamed module and the test file. Only _helper and keep count
// as changed symbols, while the added test_more in the test file only makes changed_test_files 1.
TEST(ShapingReports, AllLowSignalChangesAreOnlyCounted) {
  TempRepo repo;
  repo.write("pkg/util.py", "def _helper(x):\n    return x + 1\n");
  repo.write("pkg/old_name.py", "def keep():\n    return 1\n");
  repo.write("tests/test_util.py", "def test_nothing():\n    assert True\n");
  repo.commit("base");
  repo.git("tag base");
  // A private body change whose test file moved along, and a pure rename.
  repo.write("pkg/util.py", "def _helper(x):\n    return x + 2\n");
  // The content is not rewritten, so keep differs from base only by its path.
  repo.git("mv pkg/old_name.py pkg/new_name.py");
  repo.write("tests/test_util.py",
             "def test_nothing():\n    assert True\n\n\ndef test_more():\n    assert 1\n");
  repo.commit("head");

  // Both changes are low-signal, so the normal report has no inspect key. Omitted counts them and
  // gives the hint toward JSON at full detail.
  expect_report(repo, {"base..HEAD"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 3
  changed_symbols: 2
  changed_test_files: 1
omitted:
  symbol_changes: 2
  low_signal: 2
  hint: use --format json --detail full for full details

)yaml");

  // --format json selects the JSON form, and its content matches the YAML report above key for
  // key.
  expect_report(repo, {"base..HEAD", "--format", "json"}, R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 3,
    "changed_symbols": 2,
    "changed_test_files": 1
  },
  "omitted": {
    "symbol_changes": 2,
    "low_signal": 2,
    "hint": "use --format json --detail full for full details"
  }
}
)json");

  // The same changes at detail full: the rename shows as "path changed only", the covered
  // private body change has no signal at all.
  expect_report(repo, {"base..HEAD", "--detail", "full"}, R"yaml(schema_version: 1
detail: full
scope:
  changed_files: 3
  changed_symbols: 2
  changed_test_files: 1
inspect:
- symbol: pkg/new_name.py::keep
  changes:
  - path changed only
  facts:
    change_kinds:
    - path changed
    signals:
    - path changed only
    references:
      before: 0
      after: 0
      delta: 0
    test_references_after: 0
- symbol: pkg/util.py::_helper
  changes:
  - implementation
  facts:
    change_kinds:
    - body changed
    signals: []
    references:
      before: 0
      after: 0
      delta: 0
    test_references_after: 0

)yaml");
}

// Seven public functions, a..g by name; `with_private` adds one private function as well.
std::string seven_public_functions(bool with_private) {
  // The names are written out of alphabetical order, with golf first, so the alpha-first order in
  // the reports below is not just file order. Each function is followed by two blank lines.
  std::string text;
  for (const char* name : {"golf", "alpha", "echo", "charlie", "bravo", "foxtrot", "delta"})
    text += std::string("def ") + name + "():\n    return 1\n\n\n";
  // The private function is appended last, and it is the one low-signal change in the mixed
  // revision.
  if (with_private) text += "def _hidden():\n    return 0\n";
  return text;
}

// There are three tagged commits. base holds only README.md, public adds pkg/api.py with the seven
// public functions, and mixed adds _hidden to that file. So base..public has 7 changed symbols and
// base..mixed has 8.
class LimitReports : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("README.md", "api\n");
    repo.commit("base");
    repo.git("tag base");
    repo.write("pkg/api.py", seven_public_functions(false));
    repo.commit("public only");
    repo.git("tag public");
    repo.write("pkg/api.py", seven_public_functions(true));
    repo.commit("with private");
    repo.git("tag mixed");
  }
  TempRepo repo;
};

// Without --limit, five items are shown and the other two are counted as high_signal. The hint
// names 7, the number of high-signal changes, so one more run shows them all. With --limit 2, five
// are omitted and the hint still names 7.
TEST_F(LimitReports, MoreHighSignalChangesThanTheLimit) {
  expect_report(repo, {"base..public"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 7
  changed_test_files: 0
inspect:
- symbol: pkg/api.py::alpha
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::bravo
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::charlie
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::delta
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::echo
  changes:
  - added public function
  complexity:
    status: new
omitted:
  symbol_changes: 2
  high_signal: 2
  hint: use --limit 7 to show all high-signal items

)yaml");

  expect_report(repo, {"base..public", "--json", "--limit", "2"}, R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 1,
    "changed_symbols": 7,
    "changed_test_files": 0
  },
  "inspect": [
    {
      "symbol": "pkg/api.py::alpha",
      "changes": [
        "added public function"
      ],
      "complexity": {
        "status": "new"
      }
    },
    {
      "symbol": "pkg/api.py::bravo",
      "changes": [
        "added public function"
      ],
      "complexity": {
        "status": "new"
      }
    }
  ],
  "omitted": {
    "symbol_changes": 5,
    "high_signal": 5,
    "hint": "use --limit 7 to show all high-signal items"
  }
}
)json");
}

// With --limit 1 on base..mixed, the 7 omitted changes split into 6 high-signal public additions
// and the low-signal _hidden. The hint names both ways to see them.
TEST_F(LimitReports, HighAndLowSignalChangesGiveTheTwoNumberHint) {
  expect_report(repo, {"base..mixed", "--limit", "1"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 8
  changed_test_files: 0
inspect:
- symbol: pkg/api.py::alpha
  changes:
  - added public function
  complexity:
    status: new
omitted:
  symbol_changes: 7
  high_signal: 6
  low_signal: 1
  hint: use --limit 7 to show all high-signal items, --detail full for 1 low-signal facts

)yaml");

  expect_report(repo, {"base..mixed", "--json", "--limit", "1"}, R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 1,
    "changed_symbols": 8,
    "changed_test_files": 0
  },
  "inspect": [
    {
      "symbol": "pkg/api.py::alpha",
      "changes": [
        "added public function"
      ],
      "complexity": {
        "status": "new"
      }
    }
  ],
  "omitted": {
    "symbol_changes": 7,
    "high_signal": 6,
    "low_signal": 1,
    "hint": "use --limit 7 to show all high-signal items, --detail full for 1 low-signal facts"
  }
}
)json");
}

// The word all is accepted in any case, and 7 equals the number of high-signal changes, so all
// three runs show every public function. Each still omits only the low-signal _hidden, whose hint
// is the JSON one without a high_signal count.
TEST_F(LimitReports, LimitAllShowsEveryHighSignalChange) {
  const std::string expected = R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 8
  changed_test_files: 0
inspect:
- symbol: pkg/api.py::alpha
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::bravo
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::charlie
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::delta
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::echo
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::foxtrot
  changes:
  - added public function
  complexity:
    status: new
- symbol: pkg/api.py::golf
  changes:
  - added public function
  complexity:
    status: new
omitted:
  symbol_changes: 1
  low_signal: 1
  hint: use --format json --detail full for full details

)yaml";
  expect_report(repo, {"base..mixed", "--limit", "all"}, expected);
  expect_report(repo, {"base..mixed", "--limit", "ALL"}, expected);
  // A count at least as large as the number of high-signal changes shows the same.
  expect_report(repo, {"base..mixed", "--limit", "7"}, expected);
}

// Parse errors are counted per file version: pkg/data.py is broken at base and at HEAD, and
// tests/test_bad.py at HEAD, which gives 3. changed_files is 2 because pkg/data.py itself did not
// change.
TEST(ParseErrorReports, ToleratedParseErrorsAreCountedPerFileVersion) {
  TempRepo repo;
  repo.write("pkg/ok.py", "def f():\n    return 1\n");
  repo.write("pkg/data.py", "x = (\n");
  repo.commit("base");
  repo.git("tag base");
  // pkg/data.py stays broken on both sides (two file versions); a new test file is broken too.
  repo.write("pkg/ok.py", "def f():\n    return 1\n\n\ndef h():\n    return 2\n");
  repo.write("tests/test_bad.py", "y = [\n");
  repo.commit("head");

  // Without --allow-parse-errors the run exits with status 1 and writes nothing to standard
  // output.
  auto refused = testing::run_velquorin(repo.dir(), {"base..HEAD"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");

  // With the flag, the parse_errors block comes before inspect and h is the only changed symbol.
  // The HEAD..HEAD run below reports the same 3 files although nothing changed.
  expect_report(repo, {"base..HEAD", "--allow-parse-errors"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 2
  changed_symbols: 1
  changed_test_files: 1
parse_errors:
  files: 3
inspect:
- symbol: pkg/ok.py::h
  changes:
  - added public function
  complexity:
    status: new

)yaml");

  expect_report(repo, {"base..HEAD", "--allow-parse-errors", "--json"}, R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 2,
    "changed_symbols": 1,
    "changed_test_files": 1
  },
  "parse_errors": {
    "files": 3
  },
  "inspect": [
    {
      "symbol": "pkg/ok.py::h",
      "changes": [
        "added public function"
      ],
      "complexity": {
        "status": "new"
      }
    }
  ]
}
)json");

  // Parse errors come before the note when nothing else changed.
  expect_report(repo, {"HEAD..HEAD", "--allow-parse-errors"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 0
  changed_symbols: 0
  changed_test_files: 0
parse_errors:
  files: 3
note: No Python file changes inside velquorin's symbol model were detected.

)yaml");
}

}  // namespace
}  // namespace velquorin
