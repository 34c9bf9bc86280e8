// How an item's complexity counters moved, or the single version's counters for added and
// deleted symbols.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "report/report_item.hpp"
#include "report/reported_metrics.hpp"

namespace velquorin {

// Only counters that are nonzero are listed, in the order of the reported-metrics table, and
// `before` is left empty.
ComplexitySummary summarize_single_side_metrics(const ComplexityMetrics& metrics,
                                                std::string status) {
  ComplexitySummary summary;
  summary.status = std::move(status);
  for (const ReportedMetric& metric : kReportedMetrics) {
    const std::uint64_t value = metrics.*metric.counter;
    if (value == 0) continue;
    // The one version's values always go under `after`, also for a deleted symbol.
    summary.metrics.push_back(MetricChange{metric.name, std::nullopt, value});
  }
  return summary;
}

// A counter only counts as moved when it changes by 2 or more. For example, 3 to 6 and 4 to 2 give
// "changed", while 3 to 4 is dropped. When no counter moved that far, added and deleted symbols
// fall back to a one-sided summary; any other change gets none.
std::optional<ComplexitySummary> summarize_complexity(const SymbolChange& change) {
  if (change.complexity) {
    ComplexitySummary summary;
    bool rose = false;
    bool fell = false;
    for (const ReportedMetric& metric : kReportedMetrics) {
      const std::uint64_t before = change.complexity->before.*metric.counter;
      const std::uint64_t after = change.complexity->after.*metric.counter;
      const std::uint64_t moved = after > before ? after - before : before - after;
      if (moved < 2) continue;
      summary.metrics.push_back(MetricChange{metric.name, before, after});
      (after > before ? rose : fell) = true;
    }
    if (!summary.metrics.empty()) {
      summary.status = rose && !fell ? "increased" : (fell && !rose ? "decreased" : "changed");
      return summary;
    }
  }
  // This is also reached when complexity was compared but every counter moved by less than 2.
  if (change.has_kind(ChangeKind::added)) {
    if (!change.after) return std::nullopt;
    return summarize_single_side_metrics(change.after->metrics, "new");
  }
  if (change.has_kind(ChangeKind::deleted)) {
    if (!change.before) return std::nullopt;
    return summarize_single_side_metrics(change.before->metrics, "deleted");
  }
  return std::nullopt;
}

}  // namespace velquorin
