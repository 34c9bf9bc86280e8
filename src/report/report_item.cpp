// One report item from one symbol change: change texts, signatures, complexity, previews and
// facts.
#include "report/report_item.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "report/reported_metrics.hpp"

namespace velquorin {

namespace {

// A body change that comes with a signature change counts as an implementation change only
// when some reported counter moved by 2 or more.
bool body_change_is_implementation(const SymbolChange& change) {
  if (!change.has_kind(ChangeKind::signature_changed)) return true;
  if (!change.complexity) return false;
  for (const ReportedMetric& metric : kReportedMetrics) {
    const std::int64_t moved = change.complexity->delta[metric.delta_slot];
    if (moved < -1 || moved > 1) return true;
  }
  return false;
}

std::string visibility_and_kind(const SymbolChange& change) {
  return std::string(visibility_name(change.visibility)) + " " +
         symbol_kind_name(change.symbol_kind);
}

ReportFacts build_facts(const SymbolChange& change) {
  ReportFacts facts;
  for (ChangeKind kind : change.kinds)
    facts.change_kinds.emplace_back(change_kind_name(kind));
  for (ReviewSignal signal : change.signals)
    facts.signals.emplace_back(review_signal_name(signal));
  facts.references.before = change.before_impact.reference_count;
  facts.references.after = change.after_impact.reference_count;
  facts.references.delta = change.reference_delta;
  facts.test_references_after = change.test_impact.reference_count;
  return facts;
}

}  // namespace

std::vector<std::string> describe_changes(const SymbolChange& change) {
  std::vector<std::string> texts;
  if (change.has_kind(ChangeKind::added)) texts.push_back("added " + visibility_and_kind(change));
  if (change.has_kind(ChangeKind::deleted)) {
    texts.push_back("deleted " + visibility_and_kind(change));
  }
  if (change.has_kind(ChangeKind::signature_changed)) {
    const std::string signature = std::string(visibility_name(change.visibility)) + " signature";
    if (!change.signature_diff) {
      texts.push_back(signature);
    } else {
      if (change.signature_diff->has_structural_change()) texts.push_back(signature);
      if (change.signature_diff->has_annotation_change()) texts.push_back("type annotations");
    }
  }
  if (change.has_kind(ChangeKind::body_changed) && body_change_is_implementation(change)) {
    texts.push_back("implementation");
  }
  if (change.has_signal(ReviewSignal::path_changed_only)) texts.push_back("path changed only");
  if (texts.empty()) texts.push_back("no review signals");
  return texts;
}

ReportItem build_report_item(const SymbolChange& change, DetailLevel detail,
                             std::uint64_t caller_preview_limit) {
  ReportItem item;
  item.symbol =
      decode_utf8_lossy(change.path) + "::" + decode_utf8_lossy(change.qualified_name.str());
  item.changes = describe_changes(change);

  if (change.has_kind(ChangeKind::signature_changed) && change.before && change.after) {
    // Headers may hold non-UTF-8 bytes (string defaults in a file with another encoding).
    item.signature =
        SignatureSummary{compact_signature(decode_utf8_lossy(change.before->signature_text)),
                         compact_signature(decode_utf8_lossy(change.after->signature_text))};
  }
  item.complexity = summarize_complexity(change);

  const auto& tests = change.test_impact.hits;
  item.changed_tests = preview_references(tests, true, detail, caller_preview_limit);
  item.unchanged_tests = preview_references(tests, false, detail, caller_preview_limit);
  if (item.changed_tests.empty() && item.unchanged_tests.empty() &&
      change.has_signal(ReviewSignal::implementation_changed_without_test_movement)) {
    item.tests = "no direct test references found";
  }

  const auto& callers = change.after_impact.hits;
  item.unchanged_callers = preview_references(callers, false, detail, caller_preview_limit);
  item.changed_callers = preview_references(callers, true, detail, caller_preview_limit);

  if (detail == DetailLevel::verbose || detail == DetailLevel::full) {
    item.facts = build_facts(change);
  }
  return item;
}

}  // namespace velquorin
