// Review signal conditions and thresholds, weights, class, and the ranking of changes.
#include "analysis/signals.hpp"

#include <gtest/gtest.h>

namespace velquorin {
namespace {

using Signals = std::vector<ReviewSignal>;
using S = ReviewSignal;

// Only path and qualified name are set; every other field keeps its default.
PythonSymbol symbol_at(const std::string& path, const std::string& name) {
  PythonSymbol symbol;
  symbol.path = path;
  symbol.qualified_name = name;
  return symbol;
}

// A change with the given kinds; `before`/`after` are filled to match them.
SymbolChange change(std::vector<ChangeKind> kinds, Visibility visibility = Visibility::public_,
                    std::string path = "pkg/mod.py", std::string name = "f") {
  SymbolChange c;
  c.path = path;
  c.qualified_name = name;
  c.visibility = visibility;
  // Added and deleted are recognised only when they are the sole kind. Any mixed list, such as
  // path_changed plus body_changed, gets both a before and an after symbol, as a real edit would.
  const bool added = kinds == std::vector<ChangeKind>{ChangeKind::added};
  const bool deleted = kinds == std::vector<ChangeKind>{ChangeKind::deleted};
  if (!added) c.before = symbol_at(path, name);
  if (!deleted) c.after = symbol_at(path, name);
  c.kinds = std::move(kinds);
  return c;
}

// A diff with one added parameter; for public symbols the cases below expect it to raise
// public_signature_changed.
SignatureDiff parameter_added() {
  SignatureDiff d;
  d.added_parameters = {"x"};
  return d;
}

// A diff where only the return annotation changed; the cases expect it to raise
// type_annotations_changed and nothing about callers.
SignatureDiff annotation_only() {
  SignatureDiff d;
  d.return_annotation_changed = true;
  return d;
}

// Sets one counter of the delta. The cases show that index 0 never raises complexity_increased,
// even at +100, while indices 1 to 7 raise it once they rise by 2.
ComplexityDelta rise(std::size_t counter, std::int64_t amount) {
  ComplexityDelta d;
  d.delta[counter] = amount;
  return d;
}

// assign_signals works on a whole list and also ranks it. The change is wrapped in a one-element
// list, where ranking cannot reorder anything, so list[0] is still the input change.
Signals signals_for(SymbolChange c, const std::vector<std::string>& untested = {}) {
  std::vector<SymbolChange> list{std::move(c)};
  assign_signals(list, untested);
  return list[0].signals;
}

// Each case lists its expected signals in order. EXPECT_EQ on vectors is order-sensitive, so each
// case also pins the order in which signals are emitted.
TEST(AssignSignals, ConditionsOfEachSignal) {
  struct Case {
    const char* label;
    SymbolChange change;
    std::vector<std::string> untested;
    Signals expected;
  };
  std::vector<Case> cases;
  cases.push_back({"public added", change({ChangeKind::added}), {}, {S::public_symbol_added}});
  cases.push_back({"private added", change({ChangeKind::added}, Visibility::private_), {}, {}});
  cases.push_back(
      {"public deleted", change({ChangeKind::deleted}), {}, {S::public_symbol_deleted}});
  cases.push_back(
      {"internal deleted", change({ChangeKind::deleted}, Visibility::internal), {}, {}});

  SymbolChange public_param = change({ChangeKind::signature_changed});
  public_param.signature_diff = parameter_added();
  public_param.after_impact.unchanged_referencing_files = {"app/main.py"};
  // A public parameter change with a caller in an unchanged file yields both signals, the public
  // one first.
  cases.push_back({"public parameter added with outside caller",
                   public_param,
                   {},
                   {S::public_signature_changed, S::signature_changed_with_unchanged_callers}});

  SymbolChange annotated = change({ChangeKind::signature_changed});
  annotated.signature_diff = annotation_only();
  annotated.after_impact.unchanged_referencing_files = {"app/main.py"};
  // An annotation-only diff yields no caller signal, even with an outside caller.
  cases.push_back({"annotation only", annotated, {}, {S::type_annotations_changed}});

  SymbolChange private_default = change({ChangeKind::signature_changed}, Visibility::private_);
  private_default.signature_diff = SignatureDiff{};
  private_default.signature_diff->default_changed_parameters = {"x"};
  // The case is pushed as a copy before the next line adds the outside caller. This one therefore
  // has no unchanged referencing files and, being private, gets no signal.
  cases.push_back({"private default, callers only in changed files", private_default, {}, {}});
  private_default.after_impact.unchanged_referencing_files = {"app/main.py"};
  // Once an unchanged file refers to it, the caller signal appears even for a private symbol,
  // while public_signature_changed stays absent.
  cases.push_back({"private default with outside caller",
                   private_default,
                   {},
                   {S::signature_changed_with_unchanged_callers}});

  SymbolChange class_header = change({ChangeKind::signature_changed});
  class_header.after_impact.unchanged_referencing_files = {"app/main.py"};
  // A signature_changed kind with no signature_diff raises nothing, even with an outside caller.
  cases.push_back({"class header without diff", class_header, {}, {}});

  // A diff alone, without the signature_changed kind, raises nothing either: a signature signal
  // needs both.
  SymbolChange diff_without_kind = change({ChangeKind::body_changed});
  diff_without_kind.signature_diff = parameter_added();
  diff_without_kind.after_impact.unchanged_referencing_files = {"app/main.py"};
  cases.push_back({"diff without signature kind", diff_without_kind, {}, {}});

  // For each counter from 1 to 7, a rise of 1 stays below the threshold and a rise of 2 reaches
  // it.
  for (std::size_t counter = 1; counter < 8; ++counter) {
    SymbolChange by_one = change({ChangeKind::body_changed});
    by_one.complexity = rise(counter, 1);
    cases.push_back({"counter up by one", by_one, {}, {}});
    // by_two copies by_one and replaces only its complexity, so the pair differs in the size of
    // the rise alone.
    SymbolChange by_two = by_one;
    by_two.complexity = rise(counter, 2);
    cases.push_back({"counter up by two", by_two, {}, {S::complexity_increased}});
  }
  SymbolChange long_body = change({ChangeKind::body_changed});
  long_body.complexity = rise(0, 100);
  cases.push_back({"only lines grew", long_body, {}, {}});
  SymbolChange simpler = change({ChangeKind::body_changed});
  simpler.complexity = rise(1, -5);
  // A falling counter raises no signal.
  cases.push_back({"counter went down", simpler, {}, {}});

  // untested holds file paths; a body change in a listed file raises
  // implementation_changed_without_test_movement.
  cases.push_back({"body changed, file untested",
                   change({ChangeKind::body_changed}),
                   {"pkg/mod.py"},
                   {S::implementation_changed_without_test_movement}});
  cases.push_back(
      {"body changed, file tested", change({ChangeKind::body_changed}), {"pkg/other.py"}, {}});
  // A doubled slash still matches pkg/mod.py, so the untested list is compared as normalised
  // paths, not as raw strings.
  cases.push_back({"untested list compared as paths",
                   change({ChangeKind::body_changed}),
                   {"pkg//mod.py"},
                   {S::implementation_changed_without_test_movement}});
  // The after side keeps pkg/mod.py while the before side moves to old/mod.py. Only the head path
  // is looked up in untested, so listing the base path raises nothing.
  SymbolChange renamed_edit = change({ChangeKind::path_changed, ChangeKind::body_changed});
  renamed_edit.before->path = "old/mod.py";
  cases.push_back({"renamed and edited uses head path",
                   renamed_edit,
                   {"pkg/mod.py"},
                   {S::implementation_changed_without_test_movement}});
  cases.push_back({"renamed and edited, base path untested", renamed_edit, {"old/mod.py"}, {}});
  // Without body_changed, an untested file raises nothing. Private visibility and the lack of
  // outside callers keep the signature change from raising anything either.
  SymbolChange signature_only = change({ChangeKind::signature_changed}, Visibility::private_);
  signature_only.signature_diff = parameter_added();
  cases.push_back({"no body change", signature_only, {"pkg/mod.py"}, {}});

  cases.push_back(
      {"path changed only", change({ChangeKind::path_changed}), {}, {S::path_changed_only}});

  // Private visibility suppresses neither the complexity signal nor the test movement signal;
  // complexity comes first.
  SymbolChange private_busy = change({ChangeKind::body_changed}, Visibility::private_);
  private_busy.complexity = rise(1, 2);
  cases.push_back({"private busy body",
                   private_busy,
                   {"pkg/mod.py"},
                   {S::complexity_increased, S::implementation_changed_without_test_movement}});

  for (const Case& c : cases)
    EXPECT_EQ(signals_for(c.change, c.untested), c.expected) << c.label;
}

// Signals already on the change are dropped, not merged. A plain body change in a tested file with
// no complexity data ends with no signals.
TEST(AssignSignals, ReplacesEarlierSignals) {
  SymbolChange c = change({ChangeKind::body_changed});
  c.signals = {S::public_symbol_added, S::path_changed_only};
  EXPECT_TRUE(signals_for(c).empty());
}

// Weights add up per change. The two pairs pin only their sums, 80 and 35, not each member's
// share.
TEST(ReviewWeight, SumsSignalWeights) {
  struct Case {
    Signals signals;
    int weight;
  };
  const Case cases[] = {
      {{}, 0},
      {{S::public_symbol_added}, 25},
      {{S::public_symbol_deleted}, 28},
      {{S::public_signature_changed, S::signature_changed_with_unchanged_callers}, 80},
      {{S::type_annotations_changed}, 12},
      {{S::complexity_increased, S::implementation_changed_without_test_movement}, 35},
      {{S::path_changed_only}, 1},
  };
  for (const Case& c : cases) {
    SymbolChange ch;
    ch.signals = c.signals;
    EXPECT_EQ(review_weight(ch), c.weight);
  }
}

// Empty signals and path_changed_only alone count as low. Any other signal makes the change high,
// even when mixed with path_changed_only.
TEST(IsHighSignal, AnythingButPathChangedOnly) {
  SymbolChange c;
  EXPECT_FALSE(is_high_signal(c));
  c.signals = {S::path_changed_only};
  EXPECT_FALSE(is_high_signal(c));
  c.signals = {S::type_annotations_changed};
  EXPECT_TRUE(is_high_signal(c));
  c.signals = {S::implementation_changed_without_test_movement, S::path_changed_only};
  EXPECT_TRUE(is_high_signal(c));
}

// Each change becomes a path:name key, so the expected order reads as one list.
std::vector<std::string> order_of(const std::vector<SymbolChange>& changes) {
  std::vector<std::string> keys;
  for (const SymbolChange& c : changes)
    keys.push_back(c.path + ":" + c.qualified_name);
  return keys;
}

// The weights here are 80, 25, 25, 1, 1, 0 and 0. Ties on weight fall back to path by components:
// pkg/a.py precedes pkg-b.py because pkg is a prefix of pkg-b.py, even though '-' sorts before '/'
// by bytes. Names then compare by bytes, so Zeta (Z is 0x5A) precedes alpha (a is 0x61).
TEST(RankChanges, WeightThenPathComponentsThenNameBytes) {
  auto with = [](std::string path, std::string name, Signals signals) {
    SymbolChange c;
    c.path = std::move(path);
    c.qualified_name = std::move(name);
    c.signals = std::move(signals);
    return c;
  };
  // The input follows none of the ranking orders, so a sort that moved nothing would fail.
  std::vector<SymbolChange> changes{
      with("a.py", "quiet", {}),
      with("pkg-b.py", "f", {S::public_symbol_added}),
      with("pkg/a.py", "f", {S::public_symbol_added}),
      with("pkg/a.py", "alpha", {S::path_changed_only}),
      with("pkg/a.py", "Zeta", {S::path_changed_only}),
      with("z.py", "big",
           {S::public_signature_changed, S::signature_changed_with_unchanged_callers}),
      with("0.py", "quiet", {}),
  };
  rank_changes(changes);
  EXPECT_EQ(order_of(changes),
            (std::vector<std::string>{"z.py:big", "pkg/a.py:f", "pkg-b.py:f", "pkg/a.py:Zeta",
                                      "pkg/a.py:alpha", "0.py:quiet", "a.py:quiet"}));
}

// assign_signals ranks its list: b.py's public addition weighs 25 and moves ahead of a.py's
// path-only move, which weighs 1.
TEST(AssignSignals, RanksAfterAssigning) {
  std::vector<SymbolChange> changes{change({ChangeKind::path_changed}, Visibility::public_, "a.py"),
                                    change({ChangeKind::added}, Visibility::public_, "b.py")};
  assign_signals(changes, {});
  EXPECT_EQ(order_of(changes), (std::vector<std::string>{"b.py:f", "a.py:f"}));
}

}  // namespace
}  // namespace velquorin
