// Printed names and weights of the change records, and their small query helpers.
#include "analysis/diff/symbol_change.hpp"

#include <algorithm>

namespace velquorin {

// Printed text of each kind; a value outside the enumerators falls past the switch to the empty
// string below.
const char* change_kind_name(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added:
      return "added";
    case ChangeKind::deleted:
      return "deleted";
    case ChangeKind::path_changed:
      return "path changed";
    case ChangeKind::body_changed:
      return "body changed";
    case ChangeKind::signature_changed:
      return "signature changed";
  }
  return "";
}

// Same pattern: an unlisted value yields an empty string.
const char* visibility_name(Visibility visibility) {
  switch (visibility) {
    case Visibility::private_:
      return "private";
    case Visibility::internal:
      return "internal";
    case Visibility::public_:
      return "public";
  }
  return "";
}

// Printed text of each signal, again empty for a value no case covers.
const char* review_signal_name(ReviewSignal signal) {
  switch (signal) {
    case ReviewSignal::public_symbol_added:
      return "public symbol added";
    case ReviewSignal::public_symbol_deleted:
      return "public symbol deleted";
    case ReviewSignal::public_signature_changed:
      return "public signature changed";
    case ReviewSignal::type_annotations_changed:
      return "type annotations changed";
    case ReviewSignal::signature_changed_with_unchanged_callers:
      return "signature changed with unchanged callers";
    case ReviewSignal::complexity_increased:
      return "complexity increased";
    case ReviewSignal::implementation_changed_without_test_movement:
      return "implementation changed without test movement";
    case ReviewSignal::path_changed_only:
      return "path changed only";
  }
  return "";
}

// Per-signal weights: a signature change whose callers stayed unchanged weighs most at 50 and a
// pure path change least at 1; a value no case covers weighs 0.
int review_signal_weight(ReviewSignal signal) {
  switch (signal) {
    case ReviewSignal::public_symbol_added:
      return 25;
    case ReviewSignal::public_symbol_deleted:
      return 28;
    case ReviewSignal::public_signature_changed:
      return 30;
    case ReviewSignal::type_annotations_changed:
      return 12;
    case ReviewSignal::signature_changed_with_unchanged_callers:
      return 50;
    case ReviewSignal::complexity_increased:
      return 20;
    case ReviewSignal::implementation_changed_without_test_movement:
      return 15;
    case ReviewSignal::path_changed_only:
      return 1;
  }
  return 0;
}

// Counts parameter adds, removes, kind and default changes, reordering and async flips, but not
// annotations, so empty() needs this and has_annotation_change() both false.
bool SignatureDiff::has_structural_change() const {
  return !added_parameters.empty() || !removed_parameters.empty() ||
         !kind_changed_parameters.empty() || !default_changed_parameters.empty() || reordered ||
         async_changed;
}

// Covers both any parameter annotation change and the return annotation.
bool SignatureDiff::has_annotation_change() const {
  return !annotation_changed_parameters.empty() || return_annotation_changed;
}

// Linear search of kinds; true on any occurrence, so a repeated kind changes nothing.
bool SymbolChange::has_kind(ChangeKind kind) const {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Same linear search over signals.
bool SymbolChange::has_signal(ReviewSignal signal) const {
  return std::find(signals.begin(), signals.end(), signal) != signals.end();
}

}  // namespace velquorin
