// Whole report items: which keys are present, where previews come from, and the facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.hpp"
#include "report/items/change_fixtures.hpp"
#include "report/report_item.hpp"

namespace velquorin {
namespace {

using testing::call_hit;
using testing::change_of;
using testing::delta_of;
using testing::symbol_with;
using Texts = std::vector<std::string>;

// Tests build_report_item, which turns one SymbolChange into a ReportItem at a detail level with a
// preview limit as its third argument. The fixture builds a method change whose kinds include
// signature_changed and whose signature_diff flags async, a parameter annotation and the return
// annotation, so the tests read the changes wording, the cleaned signature lines, caller and test
// previews split by whether their file changed, and the facts block shown only at verbose and
// full. The last test feeds invalid bytes and expects valid UTF-8 back.
SymbolChange signature_change() {
  SymbolChange change = change_of({ChangeKind::body_changed, ChangeKind::signature_changed});
  change.qualified_name = "Loader.load";
  change.symbol_kind = SymbolKind::method;
  change.before = symbol_with("def load(self, path,\n         strict=False,\n):");
  change.after = symbol_with("async def load(self, path, strict: bool = False) -> Config:");
  change.signature_diff = SignatureDiff{};
  change.signature_diff->async_changed = true;
  change.signature_diff->annotation_changed_parameters = {"strict"};
  change.signature_diff->return_annotation_changed = true;
  return change;
}

// The signature flags collapse into two change texts, and the multi-line before header loses its
// `def`, line breaks, trailing comma and colon. The after header keeps `async` but drops `def`.
// Complexity, the tests text and facts stay absent at normal detail.
TEST(BuildReportItem, SymbolChangesAndSignature) {
  const ReportItem item = build_report_item(signature_change(), DetailLevel::normal, 4);
  EXPECT_EQ(item.symbol, "pkg/mod.py::Loader.load");
  EXPECT_EQ(item.changes, (Texts{"public signature", "type annotations"}));
  ASSERT_TRUE(item.signature.has_value());
  EXPECT_EQ(item.signature->before, "load(self, path, strict=False)");
  EXPECT_EQ(item.signature->after, "async load(self, path, strict: bool = False) -> Config");
  EXPECT_FALSE(item.complexity.has_value());
  EXPECT_FALSE(item.tests.has_value());
  EXPECT_FALSE(item.facts.has_value());
}

// A signature line needs both signature_changed among the kinds and a before symbol; even full
// detail does not restore it when either is missing.
TEST(BuildReportItem, SignatureNeedsTheKindAndBothVersions) {
  SymbolChange body_only = signature_change();
  body_only.kinds = {ChangeKind::body_changed};
  EXPECT_FALSE(build_report_item(body_only, DetailLevel::full, 4).signature.has_value());

  SymbolChange no_base = signature_change();
  no_base.before.reset();
  EXPECT_FALSE(build_report_item(no_base, DetailLevel::full, 4).signature.has_value());
}

// With no impact hits, every preview list stays empty; a newly added symbol with metrics still
// gets a complexity block whose status is "new" and whose metric list is empty.
TEST(BuildReportItem, AddedFunctionWithoutCallSites) {
  SymbolChange added = change_of({ChangeKind::added});
  added.after = symbol_with("def f():", ComplexityMetrics{3, 0, 0, 0, 0, 0, 0, 0});
  added.signals = {ReviewSignal::public_symbol_added};
  const ReportItem item = build_report_item(added, DetailLevel::normal, 4);
  EXPECT_EQ(item.changes, Texts{"added public function"});
  ASSERT_TRUE(item.complexity.has_value());
  EXPECT_EQ(item.complexity->status, "new");
  EXPECT_TRUE(item.complexity->metrics.empty());
  EXPECT_TRUE(item.changed_tests.empty());
  EXPECT_TRUE(item.unchanged_tests.empty());
  EXPECT_TRUE(item.unchanged_callers.empty());
  EXPECT_TRUE(item.changed_callers.empty());
  EXPECT_FALSE(item.signature.has_value());
}

// A hit of kind from_import with no enclosing function does not count as a test callsite, so no
// unchanged_tests entry comes from it.
TEST(BuildReportItem, TestsTextOnlyWithoutTestCallSitesAndWithTheSignal) {
  SymbolChange change = change_of({ChangeKind::body_changed});
  change.test_impact.hits = {
      call_hit("tests/test_mod.py", std::nullopt, 1, false, ReferenceKind::from_import)};
  change.test_impact.reference_count = 1;

  ReportItem item = build_report_item(change, DetailLevel::normal, 4);
  EXPECT_TRUE(item.unchanged_tests.empty());
  EXPECT_FALSE(item.tests.has_value());

  // The "no direct test references found" text appears only once the signal is set and no test
  // callsite is listed.
  change.signals = {ReviewSignal::implementation_changed_without_test_movement};
  item = build_report_item(change, DetailLevel::normal, 4);
  EXPECT_TRUE(item.changed_tests.empty());
  EXPECT_TRUE(item.unchanged_tests.empty());
  EXPECT_EQ(item.tests, "no direct test references found");

  // A real callsite inside test_f fills unchanged_tests, which removes the tests text again.
  change.test_impact.hits.push_back(call_hit("tests/test_mod.py", "test_f", 5, false));
  item = build_report_item(change, DetailLevel::normal, 4);
  EXPECT_EQ(item.unchanged_tests, Texts{"tests/test_mod.py::test_f (1 callsite)"});
  EXPECT_FALSE(item.tests.has_value());
}

// The boolean argument of call_hit sorts hits into the changed or unchanged lists, and
// before_impact hits never reach any preview.
TEST(BuildReportItem, PreviewsSplitByChangedFileAndIgnoreBaseHits) {
  SymbolChange change = change_of({ChangeKind::body_changed});
  change.before_impact.hits = {call_hit("old/caller.py", "use", 3, false)};
  change.after_impact.hits = {
      call_hit("app/a.py", "use", 3, false),
      call_hit("app/b.py", "use", 8, true),
      call_hit("app/b.py", "use", 9, true),
  };
  change.test_impact.hits = {
      call_hit("tests/test_a.py", "test_one", 4, true),
      call_hit("tests/test_b.py", std::nullopt, 11, false),
  };
  // The two app/b.py hits inside `use` merge into one entry with a plural count, and a hit with no
  // enclosing name is shown as path:line.
  const ReportItem item = build_report_item(change, DetailLevel::normal, 4);
  EXPECT_EQ(item.changed_tests, Texts{"tests/test_a.py::test_one (1 callsite)"});
  EXPECT_EQ(item.unchanged_tests, Texts{"tests/test_b.py:11 (1 callsite)"});
  EXPECT_EQ(item.unchanged_callers, Texts{"app/a.py::use (1 callsite)"});
  EXPECT_EQ(item.changed_callers, Texts{"app/b.py::use (2 callsites)"});
}

// Three callers in one file, each with one callsite, give three separate entries.
TEST(BuildReportItem, PreviewLimitAppliesBelowFull) {
  SymbolChange change = change_of({ChangeKind::body_changed});
  for (const char* caller : {"a", "b", "c"}) {
    change.after_impact.hits.push_back(call_hit("app/x.py", std::string(caller), 1, false));
  }
  // Below full, a limit of 1 keeps the first entry and sums the rest into "+2 more".
  EXPECT_EQ(build_report_item(change, DetailLevel::verbose, 1).unchanged_callers,
            (Texts{"app/x.py::a (1 callsite)", "+2 more"}));
  // Full detail ignores the limit and lists all three.
  EXPECT_EQ(build_report_item(change, DetailLevel::full, 1).unchanged_callers.size(), 3u);
}

// Facts copy the kinds and signals in their given order as spaced words, and take reference counts
// straight from the impacts: 5 before, 2 after and the stored delta of -3.
TEST(BuildReportItem, FactsAtVerboseAndFull) {
  SymbolChange change = signature_change();
  change.path = "pkg/loader.py";
  change.kinds = {ChangeKind::path_changed, ChangeKind::body_changed,
                  ChangeKind::signature_changed};
  change.signals = {ReviewSignal::public_signature_changed, ReviewSignal::type_annotations_changed};
  change.before_impact.reference_count = 5;
  change.after_impact.reference_count = 2;
  change.reference_delta = -3;
  change.test_impact.hits = {
      call_hit("tests/test_loader.py", std::nullopt, 1, false, ReferenceKind::import)};
  change.test_impact.reference_count = 1;

  EXPECT_FALSE(build_report_item(change, DetailLevel::normal, 4).facts.has_value());
  for (DetailLevel detail : {DetailLevel::verbose, DetailLevel::full}) {
    const ReportItem item = build_report_item(change, detail, 4);
    ASSERT_TRUE(item.facts.has_value());
    EXPECT_EQ(item.facts->change_kinds,
              (Texts{"path changed", "body changed", "signature changed"}));
    EXPECT_EQ(item.facts->signals, (Texts{"public signature changed", "type annotations changed"}));
    EXPECT_EQ(item.facts->references.before, 5u);
    EXPECT_EQ(item.facts->references.after, 2u);
    EXPECT_EQ(item.facts->references.delta, -3);
    // test_references_after comes from test_impact.reference_count, not from the number of listed
    // test callsites.
    EXPECT_EQ(item.facts->test_references_after, 1u);
  }

  // Facts stay present with no signals; only their signal list empties.
  change.signals.clear();
  const ReportItem quiet = build_report_item(change, DetailLevel::full, 4);
  ASSERT_TRUE(quiet.facts.has_value());
  EXPECT_TRUE(quiet.facts->signals.empty());
}

// Each invalid byte in the path, name, signature default and caller becomes one U+FFFD, encoded as
// the three bytes EF BF BD.
TEST(BuildReportItem, TextsAreValidUtf8EvenFromInvalidBytes) {
  SymbolChange change = signature_change();
  change.path = "pkg/caf\xe9.py";
  change.qualified_name = "n\xe9";
  change.before = symbol_with("def load(self, mark='\xa7'):");
  change.after_impact.hits = {call_hit("app/\xff.py", std::string("use\xfe"), 1, false)};
  const ReportItem item = build_report_item(change, DetailLevel::normal, 4);
  EXPECT_EQ(item.symbol, "pkg/caf\xEF\xBF\xBD.py::n\xEF\xBF\xBD");
  ASSERT_TRUE(item.signature.has_value());
  EXPECT_EQ(item.signature->before, "load(self, mark='\xEF\xBF\xBD')");
  ASSERT_EQ(item.unchanged_callers.size(), 1u);
  EXPECT_TRUE(is_valid_utf8(item.unchanged_callers[0]));
  EXPECT_EQ(item.unchanged_callers[0], "app/\xEF\xBF\xBD.py::use\xEF\xBF\xBD (1 callsite)");
}

}  // namespace
}  // namespace velquorin
