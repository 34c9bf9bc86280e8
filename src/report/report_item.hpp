// Turns one symbol change into one report item: texts, compact signatures, previews, facts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "report/detail_level.hpp"
#include "report/report_model.hpp"

namespace velquorin {

// The item's symbol as the report names it, and as caller labels name a caller: path "::"
// qualified name, both readable.
std::string symbol_label(const SymbolChange& change);

ReportItem build_report_item(const SymbolChange& change, DetailLevel detail,
                             std::uint64_t caller_preview_limit);

std::vector<std::string> describe_changes(const SymbolChange& change);

std::string compact_signature(std::string_view signature_text);

std::optional<ComplexitySummary> summarize_complexity(const SymbolChange& change);

ComplexitySummary summarize_single_side_metrics(const ComplexityMetrics& metrics,
                                                std::string status);

// The shown labels of one preview list, and how many distinct labels there were before the cut.
struct PreviewSites {
  std::vector<PreviewSite> shown;
  std::uint64_t total = 0;
};

PreviewSites preview_reference_sites(const std::vector<ReferenceHit>& hits, bool in_changed_file,
                                     DetailLevel detail, std::uint64_t caller_preview_limit);

// "label (N callsites)", or "path::test (via path::caller)" for a chained test; the list adds
// "+N more" when labels were cut.
std::string preview_text(const PreviewSite& site);
std::vector<std::string> preview_texts(const PreviewSites& sites);

// The chained tests in changed files or in unchanged ones, in path and line order, cut like
// the previews.
PreviewSites chained_test_sites(const ChainedTests& tests, bool in_changed_file, DetailLevel detail,
                                std::uint64_t caller_preview_limit);

std::vector<std::string> preview_references(const std::vector<ReferenceHit>& hits,
                                            bool in_changed_file, DetailLevel detail,
                                            std::uint64_t caller_preview_limit);

}  // namespace velquorin
