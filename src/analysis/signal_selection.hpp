// A set of review signals chosen by name (or all of them), as --fail-on names them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analysis/diff/symbol_change.hpp"

namespace velquorin {

inline constexpr ReviewSignal kAllReviewSignals[] = {
    ReviewSignal::public_symbol_added,
    ReviewSignal::public_symbol_deleted,
    ReviewSignal::public_signature_changed,
    ReviewSignal::type_annotations_changed,
    ReviewSignal::signature_changed_with_unchanged_callers,
    ReviewSignal::complexity_increased,
    ReviewSignal::implementation_changed_without_test_movement,
    ReviewSignal::path_changed_only,
};

struct SignalSelection {
  bool any = false;                  // every signal
  std::vector<ReviewSignal> chosen;  // without `any`: these

  bool selects(ReviewSignal signal) const;
};

// The signal named by its report name ("public signature changed") or by the same words
// joined with hyphens ("public-signature-changed").
std::optional<ReviewSignal> review_signal_by_name(std::string_view name);

// The hyphenated name: "public-signature-changed".
const char* review_signal_slug(ReviewSignal signal);

}  // namespace velquorin
