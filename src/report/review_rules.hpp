// The rules the review formats name: one per review signal and one per change kind, with
// stable ids, descriptions and severities, and the one-sentence message of an item.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/signal_selection.hpp"
#include "report/report_model.hpp"

namespace velquorin {

enum class Severity { note, warning };

struct ReviewRule {
  std::string id;  // "public-signature-changed", "change-body-changed"
  std::string name;
  std::string short_text;
  std::string full_text;
  Severity severity = Severity::note;
  std::optional<int> weight;  // signals only
};

// Signal rules in signal order, then change-kind rules in change-kind order.
const std::vector<ReviewRule>& review_rules();

// The item's signal of greatest weight (the first of equal weights), if it has any.
std::optional<ReviewSignal> strongest_signal(const ItemOrigin& origin);

// Index into review_rules(): the strongest signal's rule, else the first change kind's rule.
std::size_t item_rule_index(const ItemOrigin& origin);

// "path::name: public signature, implementation; strongest signal: ... ."
std::string item_sentence(const ReportItem& item);

// True when some shown item carries a signal of `selection` (the --fail-on gate).
bool report_shows_selected_signal(const AnalysisReport& report, const SignalSelection& selection);

}  // namespace velquorin
