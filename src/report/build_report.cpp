// Report shaping: picks the shown changes by detail level and limit, fills the run-wide
// blocks and says what was left out.
#include "report/build_report.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "analysis/signals.hpp"
#include "report/report_item.hpp"

namespace velquorin {

namespace {

// Builds the "left out" block from three counts: all changes, the high-signal ones among them, and
// how many are shown. For example, total 12, high 7 and shown 5 give 2 high-signal and 5
// low-signal omitted, 7 in all.
std::optional<OmittedSummary> summarize_omitted(std::uint64_t total, std::uint64_t high,
                                                std::uint64_t shown) {
  // When everything is shown, as at full detail, there is nothing to report.
  if (shown >= total) return std::nullopt;
  OmittedSummary omitted;
  // Both differences are clamped at zero so the unsigned counts cannot wrap.
  omitted.high_signal = high > shown ? high - shown : 0;
  omitted.low_signal = total > high ? total - high : 0;
  omitted.symbol_changes = omitted.high_signal + omitted.low_signal;
  if (omitted.symbol_changes == 0) return std::nullopt;

  // The hint depends on what is missing: only low-signal facts, only high-signal items beyond the
  // limit, or both. With 12, 7 and 5 it names both --limit 7 and 5 low-signal facts.
  if (high <= shown) {
    omitted.hint = "use --format json --detail full for full details";
  } else if (total <= high) {
    omitted.hint = "use --limit " + std::to_string(high) + " to show all high-signal items";
  } else {
    omitted.hint = "use --limit " + std::to_string(high) +
                   " to show all high-signal items, --detail full for " +
                   std::to_string(total - high) + " low-signal facts";
  }
  return omitted;
}

}  // namespace

// Returns pointers into `changes`, in their order, so the vector must outlive the result. Full
// detail takes every change; otherwise only high-signal ones are taken, up to the limit.
std::vector<const SymbolChange*> select_report_changes(const std::vector<SymbolChange>& changes,
                                                       DetailLevel detail, ItemLimit limit) {
  std::vector<const SymbolChange*> shown;
  if (detail == DetailLevel::full) {
    for (const SymbolChange& change : changes)
      shown.push_back(&change);
    return shown;
  }
  for (const SymbolChange& change : changes) {
    // The check comes before the push, so with a count of 5 the loop stops at the sixth
    // high-signal change, not earlier.
    if (!limit.all && shown.size() >= limit.count) break;
    if (is_high_signal(change)) shown.push_back(&change);
  }
  return shown;
}

namespace {

// Marks the shown callers that are themselves changed symbols of the range (shown or not).
void mark_changed_callers(std::vector<ReportItem>& items,
                          const std::vector<SymbolChange>& changes) {
  // Labels come from every change, so a caller is marked even when its own item was not selected.
  std::unordered_set<std::string> labels;
  for (const SymbolChange& change : changes)
    labels.insert(symbol_label(change));
  for (ReportItem& item : items)
    for (PreviewSite& site : item.origin.caller_sites)
      site.changed = labels.contains(site.label);
}

}  // namespace

AnalysisReport build_report(const AnalysisResult& result, DetailLevel detail, ItemLimit limit,
                            std::uint64_t caller_preview_limit) {
  AnalysisReport report;
  report.schema_version = 1;
  report.detail = detail;

  const auto& changes = result.symbol_changes;
  const std::uint64_t total = changes.size();
  // Counted over all changes, not just the shown ones, so the omitted summary can tell how many
  // high-signal items the limit hid.
  const std::uint64_t high = static_cast<std::uint64_t>(
      std::count_if(changes.begin(), changes.end(),
                    [](const SymbolChange& change) { return is_high_signal(change); }));

  report.scope.changed_files = result.file_changes.size();
  report.scope.changed_symbols = total;
  report.scope.changed_test_files = result.test_movement.changed_test_files.size();

  // Parse failures on both sides and in the test files are added into one count, and the block is
  // only set when it is positive.
  const std::uint64_t parse_errors = result.before.files_with_parse_errors +
                                     result.after.files_with_parse_errors +
                                     result.test_movement.test_parse_error_count;
  if (parse_errors > 0) report.parse_errors = ParseErrorSummary{parse_errors};

  if (total == 0) {
    report.note = "No Python file changes inside velquorin's symbol model were detected.";
  }

  const std::vector<const SymbolChange*> shown = select_report_changes(changes, detail, limit);
  report.inspect.reserve(shown.size());
  for (const SymbolChange* change : shown) {
    report.inspect.push_back(build_report_item(*change, detail, caller_preview_limit));
  }
  // This has to run after the items are built, because it rewrites their caller sites.
  mark_changed_callers(report.inspect, changes);

  report.omitted = summarize_omitted(total, high, shown.size());
  if (result.test_selection) report.widened_tests = result.test_selection->widening;
  return report;
}

}  // namespace velquorin
