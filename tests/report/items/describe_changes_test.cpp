// The reviewer texts of an item's `changes` list, one rule at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/items/change_fixtures.hpp"
#include "report/report_item.hpp"

namespace velquorin {
namespace {

using testing::change_of;
using testing::delta_of;
using Texts = std::vector<std::string>;

// Takes a captureless lambda as a plain function pointer and applies it to a default
// `SignatureDiff`. As `NeverEmpty` shows, such a diff holds no change.
SignatureDiff diff_with(void (*edit)(SignatureDiff&)) {
  SignatureDiff diff;
  edit(diff);
  return diff;
}

// The text is "added" or "deleted" followed by the change's visibility and its symbol kind.
// `class_` is printed as "class".
TEST(DescribeChanges, AddedAndDeletedNameVisibilityAndKind) {
  EXPECT_EQ(describe_changes(change_of({ChangeKind::added})), Texts{"added public function"});
  EXPECT_EQ(
      describe_changes(change_of({ChangeKind::added}, Visibility::private_, SymbolKind::method)),
      Texts{"added private method"});
  EXPECT_EQ(
      describe_changes(change_of({ChangeKind::deleted}, Visibility::internal, SymbolKind::class_)),
      Texts{"deleted internal class"});
}

// Without a structured diff, the signature text is still the visibility followed by "signature".
TEST(DescribeChanges, SignatureWithoutStructuredDiffNamesVisibility) {
  // A class header change has no structured diff.
  EXPECT_EQ(describe_changes(change_of({ChangeKind::signature_changed}, Visibility::internal,
                                       SymbolKind::class_)),
            Texts{"internal signature"});
}

// Any one structural field on its own is enough for "<visibility> signature", and none of them
// adds annotation text.
TEST(DescribeChanges, EachStructuralFieldGivesSignatureText) {
  void (*edits[])(SignatureDiff&) = {
      [](SignatureDiff& d) { d.added_parameters = {"x"}; },
      [](SignatureDiff& d) { d.removed_parameters = {"x"}; },
      [](SignatureDiff& d) { d.kind_changed_parameters = {"x"}; },
      [](SignatureDiff& d) { d.default_changed_parameters = {"x"}; },
      [](SignatureDiff& d) { d.reordered = true; },
      [](SignatureDiff& d) { d.async_changed = true; },
  };
  // A fresh change is built on each pass, so exactly one field is set per check.
  for (auto edit : edits) {
    SymbolChange change = change_of({ChangeKind::signature_changed}, Visibility::private_);
    change.signature_diff = diff_with(edit);
    EXPECT_EQ(describe_changes(change), Texts{"private signature"});
  }
}

// Changes that only touch annotations give "type annotations" and no signature text, even with the
// default public visibility.
TEST(DescribeChanges, AnnotationOnlyDiffGivesTypeAnnotationsAlone) {
  void (*edits[])(SignatureDiff&) = {
      [](SignatureDiff& d) { d.return_annotation_changed = true; },
      [](SignatureDiff& d) { d.annotation_changed_parameters = {"x"}; },
  };
  for (auto edit : edits) {
    SymbolChange change = change_of({ChangeKind::signature_changed});
    change.signature_diff = diff_with(edit);
    EXPECT_EQ(describe_changes(change), Texts{"type annotations"});
  }
}

// When both kinds of field are set, the signature text comes first and the annotation text second.
TEST(DescribeChanges, StructuralAndAnnotationDiffGivesBothInOrder) {
  SymbolChange change = change_of({ChangeKind::signature_changed});
  change.signature_diff = diff_with([](SignatureDiff& d) {
    d.added_parameters = {"strict"};
    d.return_annotation_changed = true;
  });
  EXPECT_EQ(describe_changes(change), (Texts{"public signature", "type annotations"}));
}

// A body change on its own always reads "implementation", whether or not a complexity delta is
// present.
TEST(DescribeChanges, BodyChangeAloneIsImplementation) {
  EXPECT_EQ(describe_changes(change_of({ChangeKind::body_changed})), Texts{"implementation"});
}

// When a body change comes together with a signature change, "implementation" is added only if a
// counter other than lines moves by two or more. For example, lines going from 10 to 12 does not
// count, while branches going from 3 to 5 or from 3 to 1 does.
TEST(DescribeChanges, BodyWithSignatureNeedsACounterMovingByTwo) {
  const ComplexityMetrics base{10, 3, 1, 0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    std::optional<ComplexityMetrics> head;  // no value: no complexity delta
    bool implementation;
  };
  const Case cases[] = {
      {"no complexity delta", std::nullopt, false},
      {"every counter within one", ComplexityMetrics{12, 4, 0, 1, 1, 1, 1, 2}, false},
      {"only lines moved", ComplexityMetrics{90, 3, 1, 0, 0, 0, 0, 1}, false},
      {"branches up by two", ComplexityMetrics{10, 5, 1, 0, 0, 0, 0, 1}, true},
      {"branches down by two", ComplexityMetrics{10, 1, 1, 0, 0, 0, 0, 1}, true},
      {"nesting up by two", ComplexityMetrics{10, 3, 1, 0, 0, 0, 0, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolChange change = change_of({ChangeKind::body_changed, ChangeKind::signature_changed});
    // When `head` is empty, no complexity delta is set, so the body change adds no text.
    if (c.head) change.complexity = delta_of(base, *c.head);
    Texts expected{"public signature"};
    if (c.implementation) expected.push_back("implementation");
    EXPECT_EQ(describe_changes(change), expected);
  }
}

// `path_changed` adds no text by itself. Only the `path_changed_only` signal is shown, and when it
// sits next to a body change only "implementation" appears.
TEST(DescribeChanges, PathChangeShowsOnlyThroughItsSignal) {
  SymbolChange moved = change_of({ChangeKind::path_changed});
  EXPECT_EQ(describe_changes(moved), Texts{"no review signals"});
  moved.signals = {ReviewSignal::path_changed_only};
  EXPECT_EQ(describe_changes(moved), Texts{"path changed only"});

  SymbolChange moved_and_edited = change_of({ChangeKind::path_changed, ChangeKind::body_changed});
  EXPECT_EQ(describe_changes(moved_and_edited), Texts{"implementation"});
}

// "no review signals" is the fallback whenever no rule produced a text, both for an empty diff and
// for an empty kinds list.
TEST(DescribeChanges, NeverEmpty) {
  // A signature change whose structured diff turned out empty adds nothing of its own.
  SymbolChange change = change_of({ChangeKind::signature_changed});
  change.signature_diff = SignatureDiff{};
  EXPECT_EQ(describe_changes(change), Texts{"no review signals"});
  EXPECT_EQ(describe_changes(change_of({})), Texts{"no review signals"});
}

}  // namespace
}  // namespace velquorin
