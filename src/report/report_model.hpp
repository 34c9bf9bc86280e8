// The report: every block and key that the tool prints, in output order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "report/detail_level.hpp"

namespace velquorin {

struct ReportScope {
  std::uint64_t changed_files = 0;
  std::uint64_t changed_symbols = 0;
  std::uint64_t changed_test_files = 0;
};

struct ParseErrorSummary {
  std::uint64_t files = 0;
};

struct OmittedSummary {
  std::uint64_t symbol_changes = 0;
  std::uint64_t high_signal = 0;  // written only when not 0
  std::uint64_t low_signal = 0;   // written only when not 0
  std::string hint;
};

struct SignatureSummary {
  std::string before;
  std::string after;
};

struct MetricChange {
  std::string name;
  std::optional<std::uint64_t> before;
  std::optional<std::uint64_t> after;
};

struct ComplexitySummary {
  std::string status;
  std::vector<MetricChange> metrics;  // omitted when empty
};

struct ReferenceCounts {
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  std::int64_t delta = 0;
};

struct ReportFacts {
  std::vector<std::string> change_kinds;
  std::vector<std::string> signals;  // written even when empty
  ReferenceCounts references;
  std::uint64_t test_references_after = 0;
  // Transitive test reach only: distinct tests that reference the symbol, and those reached
  // through a chain.
  std::optional<std::uint64_t> direct_tests;
  std::optional<std::uint64_t> transitive_tests;
};

// One shown call-site label with where its first hit is: the preview text's label and count,
// plus the file and line a reader can open.
struct PreviewSite {
  std::string label;
  std::string raw_path;  // the path's bytes as git stores them
  std::uint64_t line = 0;
  std::uint64_t count = 0;
  bool changed = false;  // a caller that is itself one of the range's changed symbols
  // A test reached through a chain: shown without a count, with the first caller `via` of the
  // symbol on it.
  bool chained = false;
  std::string via{};
};

// What the renderers that point at code (SARIF, workflow annotations, Markdown) need beyond
// the printed keys: where the symbol is, its raw classification and the shown call sites.
// The YAML and JSON forms never show it.
struct ItemOrigin {
  std::string path;            // readable (invalid UTF-8 replaced)
  std::string raw_path;        // the bytes git stores
  std::string qualified_name;  // readable
  std::uint64_t start_line = 0;
  std::uint64_t end_line = 0;
  bool in_head = true;  // false for a deleted symbol: path and lines are the base's
  SymbolKind symbol_kind = SymbolKind::function;
  std::vector<ChangeKind> kinds;
  std::vector<ReviewSignal> signals;
  std::vector<PreviewSite> test_sites;    // shown test labels, changed files first
  std::vector<PreviewSite> caller_sites;  // shown caller labels, unchanged files first
  std::uint64_t test_labels = 0;          // distinct test labels before any cut
  std::uint64_t caller_labels = 0;        // distinct caller labels before any cut
};

struct ReportItem {
  std::string symbol;
  std::vector<std::string> changes;
  std::optional<SignatureSummary> signature;
  std::optional<ComplexitySummary> complexity;
  std::vector<std::string> changed_tests;    // omitted when empty
  std::vector<std::string> unchanged_tests;  // omitted when empty
  std::optional<std::string> tests;
  std::vector<std::string> unchanged_callers;  // omitted when empty
  std::vector<std::string> changed_callers;    // omitted when empty
  std::optional<ReportFacts> facts;
  ItemOrigin origin;  // not a printed key
};

struct AnalysisReport {
  std::uint8_t schema_version = 1;
  DetailLevel detail = DetailLevel::normal;
  ReportScope scope;
  std::optional<ParseErrorSummary> parse_errors;
  std::optional<std::string> note;
  std::vector<ReportItem> inspect;  // omitted when empty
  std::optional<OmittedSummary> omitted;
  // Transitive test reach: why tests were selected beyond the call graph; omitted when empty.
  std::vector<std::string> widened_tests;
};

}  // namespace velquorin
