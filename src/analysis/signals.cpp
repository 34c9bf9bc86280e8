// Review signals of each change and the ranking of changes by review weight.
#include "analysis/signals.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "core/paths.hpp"

namespace velquorin {

namespace {

// Holds only when the change has a single kind, so a change that is both added and body-changed is
// not "exactly added".
bool kinds_are_exactly(const SymbolChange& change, ChangeKind kind) {
  return change.kinds.size() == 1 && change.kinds.front() == kind;
}

// A signature change that affects callers, not only annotations.
bool has_structural_signature_change(const SymbolChange& change) {
  // Without a recorded signature_diff, the signature_changed kind alone gives no structural
  // change.
  return change.has_kind(ChangeKind::signature_changed) && change.signature_diff &&
         change.signature_diff->has_structural_change();
}

// A rise of 2 or more in any counter but lines.
bool complexity_increased(const SymbolChange& change) {
  if (!change.complexity) return false;
  const auto& delta = change.complexity->delta;
  // Starts past the first counter, which is lines. A rise of 1 does not count: deltas {40, 1, 2}
  // signal because of the 2, while {40, 1, 0} do not.
  return std::any_of(delta.begin() + 1, delta.end(), [](std::int64_t d) { return d > 1; });
}

using PathSet = std::set<std::string_view, PathLess>;

std::vector<ReviewSignal> signals_of(const SymbolChange& change, const PathSet& untested) {
  std::vector<ReviewSignal> signals;
  const bool is_public = change.visibility == Visibility::public_;
  if (is_public && kinds_are_exactly(change, ChangeKind::added)) {
    signals.push_back(ReviewSignal::public_symbol_added);
  }
  if (is_public && kinds_are_exactly(change, ChangeKind::deleted)) {
    signals.push_back(ReviewSignal::public_symbol_deleted);
  }
  if (is_public && has_structural_signature_change(change)) {
    signals.push_back(ReviewSignal::public_signature_changed);
  }
  if (change.signature_diff && change.signature_diff->has_annotation_change()) {
    signals.push_back(ReviewSignal::type_annotations_changed);
  }
  // Unlike public_signature_changed, this does not require public visibility, and it only needs
  // some file that references the symbol to be left unchanged.
  if (has_structural_signature_change(change) &&
      !change.after_impact.unchanged_referencing_files.empty()) {
    signals.push_back(ReviewSignal::signature_changed_with_unchanged_callers);
  }
  if (complexity_increased(change)) signals.push_back(ReviewSignal::complexity_increased);
  if (change.has_kind(ChangeKind::body_changed)) {
    // Prefers the after symbol and falls back to the before one, so a deleted symbol's file is
    // still looked up among the untested files.
    const std::optional<PythonSymbol>& symbol = change.after ? change.after : change.before;
    if (symbol && untested.count(symbol->path) != 0) {
      signals.push_back(ReviewSignal::implementation_changed_without_test_movement);
    }
  }
  // Fires only when the path change is the change's sole kind.
  if (kinds_are_exactly(change, ChangeKind::path_changed)) {
    signals.push_back(ReviewSignal::path_changed_only);
  }
  return signals;
}

}  // namespace

// The sum over the change's signals, so a change without signals weighs 0. It reads `signals`, so
// it means nothing before assign_signals has run.
int review_weight(const SymbolChange& change) {
  int weight = 0;
  for (ReviewSignal signal : change.signals)
    weight += review_signal_weight(signal);
  return weight;
}

// False for a change with no signals, or whose only signal is path_changed_only.
bool is_high_signal(const SymbolChange& change) {
  return std::any_of(change.signals.begin(), change.signals.end(),
                     [](ReviewSignal s) { return s != ReviewSignal::path_changed_only; });
}

void rank_changes(std::vector<SymbolChange>& changes) {
  // Two changes with equal weight, path and qualified name keep their input order because the sort
  // is stable.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const SymbolChange& a, const SymbolChange& b) {
                     const int wa = review_weight(a);
                     const int wb = review_weight(b);
                     if (wa != wb) return wa > wb;
                     if (int c = compare_paths(a.path, b.path); c != 0) return c < 0;
                     return a.qualified_name < b.qualified_name;
                   });
}

void assign_signals(std::vector<SymbolChange>& changes,
                    const std::vector<std::string>& untested_changed_files) {
  // The set holds views into untested_changed_files, which lives for the whole call.
  const PathSet untested(untested_changed_files.begin(), untested_changed_files.end());
  for (SymbolChange& change : changes)
    change.signals = signals_of(change, untested);
  // Must run after the loop above, because the ranking weighs the signals just assigned.
  rank_changes(changes);
}

}  // namespace velquorin
