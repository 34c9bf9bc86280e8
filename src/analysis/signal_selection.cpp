// Choosing review signals by name.
#include "analysis/signal_selection.hpp"

#include <algorithm>

namespace velquorin {

// With `any` set, `chosen` is never read. Otherwise a linear search decides, so a signal listed
// twice is still just selected, and an empty list selects nothing.
bool SignalSelection::selects(ReviewSignal signal) const {
  return any || std::find(chosen.begin(), chosen.end(), signal) != chosen.end();
}

// Each signal of kAllReviewSignals has a case. The empty string after the switch is reached only
// by a value that no case names.
const char* review_signal_slug(ReviewSignal signal) {
  switch (signal) {
    case ReviewSignal::public_symbol_added:
      return "public-symbol-added";
    case ReviewSignal::public_symbol_deleted:
      return "public-symbol-deleted";
    case ReviewSignal::public_signature_changed:
      return "public-signature-changed";
    case ReviewSignal::type_annotations_changed:
      return "type-annotations-changed";
    case ReviewSignal::signature_changed_with_unchanged_callers:
      return "signature-changed-with-unchanged-callers";
    case ReviewSignal::complexity_increased:
      return "complexity-increased";
    case ReviewSignal::implementation_changed_without_test_movement:
      return "implementation-changed-without-test-movement";
    case ReviewSignal::path_changed_only:
      return "path-changed-only";
  }
  return "";
}

// Tries the signals in kAllReviewSignals order against both spellings and returns the first match.
// Matching is exact, so "Public-Signature-Changed" or a name with surrounding spaces gives
// nothing.
std::optional<ReviewSignal> review_signal_by_name(std::string_view name) {
  for (ReviewSignal signal : kAllReviewSignals) {
    if (name == review_signal_name(signal) || name == review_signal_slug(signal)) return signal;
  }
  return std::nullopt;
}

}  // namespace velquorin
