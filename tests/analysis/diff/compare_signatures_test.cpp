// Field-by-field checks of the structured signature difference.
#include <gtest/gtest.h>

#include "analysis/diff/diff_symbols.hpp"
#include "analysis/diff/symbol_builders.hpp"

namespace velquorin {
namespace {

using testing::param;
using testing::signature;
using Kind = ParameterKind;
using Names = std::vector<std::string>;

// Comparing a signature with itself must leave every field at its default: the diff is empty() and
// equals a value-initialised SignatureDiff. The signature has an annotated keyword-only parameter
// with a default, a return annotation and the async flag, so each field has a chance to be flagged
// wrongly.
TEST(CompareSignatures, EqualSignaturesGiveAnEmptyDiff) {
  Signature s = signature({param("a"), param("b", Kind::keyword_only, "int", "1")}, "str", true);
  SignatureDiff diff = compare_signatures(s, s);
  EXPECT_TRUE(diff.empty());
  EXPECT_EQ(diff, SignatureDiff{});
}

// Names are compared as sets, and each list comes out sorted. Before [z, m, b] and after [m, c, a]
// share only m, so a and c are added and b and z removed. A single shared name has no order to
// break, so reordered stays false.
TEST(CompareSignatures, AddedAndRemovedNamesAscending) {
  SignatureDiff diff = compare_signatures(signature({param("z"), param("m"), param("b")}),
                                          signature({param("m"), param("c"), param("a")}));
  EXPECT_EQ(diff.added_parameters, (Names{"a", "c"}));
  EXPECT_EQ(diff.removed_parameters, (Names{"b", "z"}));
  EXPECT_FALSE(diff.reordered);
  EXPECT_TRUE(diff.has_structural_change());
}

// Same names in a different order: comparing with a default SignatureDiff checks that reordered is
// the only field set.
TEST(CompareSignatures, SwappingTwoParametersSetsOnlyReordered) {
  SignatureDiff diff =
      compare_signatures(signature({param("a"), param("b")}), signature({param("b"), param("a")}));
  SignatureDiff expected;
  expected.reordered = true;
  EXPECT_EQ(diff, expected);
}

// A renamed parameter shows up as b removed and x added. The shared names a and c keep their
// relative order, so no reorder is reported.
TEST(CompareSignatures, RenamingOneParameterIsAddPlusRemoveWithoutReorder) {
  SignatureDiff diff = compare_signatures(signature({param("a"), param("b"), param("c")}),
                                          signature({param("a"), param("x"), param("c")}));
  EXPECT_EQ(diff.added_parameters, (Names{"x"}));
  EXPECT_EQ(diff.removed_parameters, (Names{"b"}));
  EXPECT_FALSE(diff.reordered);
}

// With no shared names there is no order to compare, so reordered stays false.
TEST(CompareSignatures, NoCommonNamesIsNotReordered) {
  SignatureDiff diff =
      compare_signatures(signature({param("a"), param("b")}), signature({param("c")}));
  EXPECT_FALSE(diff.reordered);
}

// Each case changes one attribute of a parameter named p. Only the matching list may then hold p,
// with no addition, removal or reorder.
TEST(CompareSignatures, PerParameterChanges) {
  struct Case {
    const char* label;
    Parameter before;
    Parameter after;
    bool kind, default_, annotation;
  };
  // "empty default against none" shows that an empty default text still counts as a default,
  // unlike having no default.
  const Case cases[] = {
      {"kind", param("p", Kind::positional_or_keyword), param("p", Kind::keyword_only), true, false,
       false},
      {"default added", param("p"), param("p", Kind::positional_or_keyword, {}, "1"), false, true,
       false},
      {"default text", param("p", Kind::positional_or_keyword, {}, "1"),
       param("p", Kind::positional_or_keyword, {}, "2"), false, true, false},
      {"empty default against none", param("p", Kind::positional_or_keyword, {}, ""), param("p"),
       false, true, false},
      {"annotation removed", param("p", Kind::positional_or_keyword, "int"), param("p"), false,
       false, true},
      {"annotation text", param("p", Kind::positional_or_keyword, "int"),
       param("p", Kind::positional_or_keyword, "str"), false, false, true},
      {"all three", param("p", Kind::positional_only, "int", "0"),
       param("p", Kind::var_keyword, "str", "1"), true, true, true},
  };
  for (const Case& c : cases) {
    SignatureDiff diff = compare_signatures(signature({c.before}), signature({c.after}));
    const Names expected{"p"};
    EXPECT_EQ(diff.kind_changed_parameters, c.kind ? expected : Names{}) << c.label;
    EXPECT_EQ(diff.default_changed_parameters, c.default_ ? expected : Names{}) << c.label;
    EXPECT_EQ(diff.annotation_changed_parameters, c.annotation ? expected : Names{}) << c.label;
    EXPECT_TRUE(diff.added_parameters.empty() && diff.removed_parameters.empty()) << c.label;
    EXPECT_FALSE(diff.reordered) << c.label;
  }
}

// Changed names are sorted by name, not by position: z comes first in both signatures, yet a is
// listed first.
TEST(CompareSignatures, ChangedNamesListedAscending) {
  SignatureDiff diff =
      compare_signatures(signature({param("z", Kind::positional_or_keyword, "int"),
                                    param("a", Kind::positional_or_keyword, "int")}),
                         signature({param("z", Kind::positional_or_keyword, "str"),
                                    param("a", Kind::positional_or_keyword, "str")}));
  EXPECT_EQ(diff.annotation_changed_parameters, (Names{"a", "z"}));
}

// A return annotation from none to int counts as a change, and so does int to str; identical text
// does not. Setting the third signature argument flips async_changed.
TEST(CompareSignatures, ReturnAnnotationAndAsyncFlags) {
  EXPECT_TRUE(compare_signatures(signature({}), signature({}, "int")).return_annotation_changed);
  EXPECT_TRUE(
      compare_signatures(signature({}, "int"), signature({}, "str")).return_annotation_changed);
  EXPECT_FALSE(
      compare_signatures(signature({}, "int"), signature({}, "int")).return_annotation_changed);
  EXPECT_TRUE(compare_signatures(signature({}), signature({}, {}, true)).async_changed);
}

// Only the annotations differ (on a and on the return), so the diff is non-empty. It still reports
// no structural change, unlike the added and removed names earlier.
TEST(CompareSignatures, AnnotationOnlyDiffHasNoStructuralPart) {
  SignatureDiff diff =
      compare_signatures(signature({param("a")}, "int"),
                         signature({param("a", Kind::positional_or_keyword, "str")}, "str"));
  EXPECT_FALSE(diff.empty());
  EXPECT_FALSE(diff.has_structural_change());
  EXPECT_TRUE(diff.has_annotation_change());
}

// When a name repeats, its last parameter is compared. Before's second a has str, like after's, so
// no annotation change is reported even though the first a has int.
TEST(CompareSignatures, RepeatedNameComparesItsLastParameter) {
  // The first "a" differs from the head's, the last one matches it.
  Signature before = signature({param("a", Kind::positional_or_keyword, "int"),
                                param("a", Kind::positional_or_keyword, "str")});
  Signature after = signature({param("a", Kind::positional_or_keyword, "str")});
  SignatureDiff diff = compare_signatures(before, after);
  EXPECT_TRUE(diff.annotation_changed_parameters.empty());
  // Repeats stay in the order sequences, so [a, a] against [a] counts as reordered.
  EXPECT_TRUE(diff.reordered);
  // Comparing after with itself checks that the reorder comes from the repeated name, not from the
  // single a.
  EXPECT_FALSE(compare_signatures(after, after).reordered);
}

}  // namespace
}  // namespace velquorin
