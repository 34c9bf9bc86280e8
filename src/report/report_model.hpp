// The report: every block and key that the tool prints, in output order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.hpp"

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
};

struct AnalysisReport {
  std::uint8_t schema_version = 1;
  DetailLevel detail = DetailLevel::normal;
  ReportScope scope;
  std::optional<ParseErrorSummary> parse_errors;
  std::optional<std::string> note;
  std::vector<ReportItem> inspect;  // omitted when empty
  std::optional<OmittedSummary> omitted;
};

}  // namespace velquorin
