// Rule table of the review formats, the strongest signal of an item and its message.
#include "report/review_rules.hpp"

#include "analysis/signal_selection.hpp"

namespace velquorin {

namespace {

// Gives the full_text of a signal's rule. The empty string after the switch is returned only for a
// value that matches none of the listed signals.
const char* signal_explanation(ReviewSignal signal) {
  switch (signal) {
    case ReviewSignal::public_symbol_added:
      return "A public function, method or class was added: new interface to review and test.";
    case ReviewSignal::public_symbol_deleted:
      return "A public function, method or class was deleted: code outside the change may still "
             "use it.";
    case ReviewSignal::public_signature_changed:
      return "The parameters of a public function or method changed (added, removed, reordered, "
             "kind, default or async): its callers may break.";
    case ReviewSignal::type_annotations_changed:
      return "Parameter or return annotations changed.";
    case ReviewSignal::signature_changed_with_unchanged_callers:
      return "The parameters changed while files outside the change still refer to the symbol: "
             "check those callers.";
    case ReviewSignal::complexity_increased:
      return "A structural complexity counter (branches, loops, boolean operators, exception "
             "handlers, match, with, nesting) rose by 2 or more.";
    case ReviewSignal::implementation_changed_without_test_movement:
      return "The body changed but no test file of its module changed.";
    case ReviewSignal::path_changed_only:
      return "The symbol moved with its renamed file and did not change otherwise.";
  }
  return "";
}

// Gives the full_text of a change-kind rule, with the same empty-string fallback as the signal
// texts.
const char* change_explanation(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added:
      return "The symbol exists in the head revision only.";
    case ChangeKind::deleted:
      return "The symbol exists in the base revision only.";
    case ChangeKind::path_changed:
      return "The symbol's file was renamed.";
    case ChangeKind::body_changed:
      return "The symbol's body changed.";
    case ChangeKind::signature_changed:
      return "The symbol's declaration header changed.";
  }
  return "";
}

// The change-kind rules are appended in this order. item_rule_index adds a kind's enum value to
// the signal count, so this order must follow the enum's numbering or items would point at the
// wrong rule.
constexpr ChangeKind kAllChangeKinds[] = {ChangeKind::added, ChangeKind::deleted,
                                          ChangeKind::path_changed, ChangeKind::body_changed,
                                          ChangeKind::signature_changed};

// Turns each space into a hyphen, so a change-kind name with spaces gives an id such as
// "change-body-changed".
std::string hyphenated(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '-';
  }
  return text;
}

// Words of a hyphenated id run together with capitals: "PublicSignatureChanged".
std::string camel(const std::string& id) {
  std::string out;
  // Starting true capitalises the first character, so "change-body-changed" becomes
  // "ChangeBodyChanged".
  bool upper = true;
  for (char c : id) {
    if (c == '-') {
      upper = true;
      continue;
    }
    // Only ASCII lowercase letters are raised; digits and capitals are kept. The flag also clears
    // after a non-letter, so "a-1b" gives "A1b".
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return out;
}

// The signals that can break code outside the change are warnings; the rest are notes.
Severity signal_severity(ReviewSignal signal) {
  return review_signal_weight(signal) >= 28 ? Severity::warning : Severity::note;
}

}  // namespace

const std::vector<ReviewRule>& review_rules() {
  // Built once, on the first call, as a function-local static. Callers may keep the returned
  // reference for the rest of the program.
  static const std::vector<ReviewRule> rules = [] {
    std::vector<ReviewRule> out;
    // Signal rules come first, in kAllReviewSignals order, so a signal's enum value is its rule
    // index only while that array follows the enum.
    for (ReviewSignal signal : kAllReviewSignals) {
      ReviewRule rule;
      rule.id = review_signal_slug(signal);
      rule.name = camel(rule.id);
      rule.short_text = review_signal_name(signal);
      rule.full_text = signal_explanation(signal);
      rule.severity = signal_severity(signal);
      rule.weight = review_signal_weight(signal);
      out.push_back(std::move(rule));
    }
    // Change-kind rules keep the default note severity and carry no weight.
    for (ChangeKind kind : kAllChangeKinds) {
      ReviewRule rule;
      rule.id = "change-" + hyphenated(change_kind_name(kind));
      rule.name = camel(rule.id);
      rule.short_text = std::string("change: ") + change_kind_name(kind);
      rule.full_text = change_explanation(kind);
      out.push_back(std::move(rule));
    }
    return out;
  }();
  return rules;
}

std::optional<ReviewSignal> strongest_signal(const ItemOrigin& origin) {
  std::optional<ReviewSignal> best;
  // The strict comparison means the order of origin.signals decides ties. An origin without
  // signals returns nothing.
  for (ReviewSignal signal : origin.signals) {
    if (!best || review_signal_weight(signal) > review_signal_weight(*best)) best = signal;
  }
  return best;
}

std::size_t item_rule_index(const ItemOrigin& origin) {
  // With signals, the strongest one's enum value is the index. Otherwise the first recorded kind
  // is offset past the signal rules: with N signal rules, kind value k maps to N + k.
  if (const auto signal = strongest_signal(origin)) return static_cast<std::size_t>(*signal);
  // An item with neither signals nor kinds falls back to the rule of kind value 0.
  const std::size_t kind = origin.kinds.empty() ? 0 : static_cast<std::size_t>(origin.kinds[0]);
  return std::size(kAllReviewSignals) + kind;
}

std::string item_sentence(const ReportItem& item) {
  // Symbol, then its change labels joined by ", ", then the strongest signal or "no review
  // signal", then a final period.
  std::string text = item.symbol + ": ";
  for (std::size_t i = 0; i < item.changes.size(); ++i) {
    if (i > 0) text += ", ";
    text += item.changes[i];
  }
  if (const auto signal = strongest_signal(item.origin)) {
    text += "; strongest signal: ";
    text += review_signal_name(*signal);
  } else {
    text += "; no review signal";
  }
  // Items missing from the head carry base-revision lines, which the sentence states before its
  // period.
  if (!item.origin.in_head) text += " (lines of the base revision)";
  text += ".";
  return text;
}

bool report_shows_selected_signal(const AnalysisReport& report, const SignalSelection& selection) {
  // Only the shown items in report.inspect count. The loop stops at the first selected signal, so
  // an empty report gives false.
  for (const ReportItem& item : report.inspect) {
    for (ReviewSignal signal : item.origin.signals) {
      if (selection.selects(signal)) return true;
    }
  }
  return false;
}

}  // namespace velquorin
