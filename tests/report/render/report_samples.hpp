// Sample reports shared by the renderer tests: the smallest report and one with every key.
#pragma once

#include "report/report_model.hpp"

namespace velquorin::samples {

inline AnalysisReport smallest_report() {
  AnalysisReport report;
  report.detail = DetailLevel::normal;
  // Changed files, changed symbols and changed test files, in that order.
  report.scope = {3, 0, 1};
  report.note = "No Python file changes inside velquorin's symbol model were detected.";
  return report;
}

inline AnalysisReport full_report() {
  AnalysisReport report;
  report.detail = DetailLevel::full;
  report.scope = {4, 2, 1};
  report.parse_errors = ParseErrorSummary{2};

  ReportItem first;
  first.symbol = "pkg/service.py::Service.handle";
  first.changes = {"public signature", "type annotations", "implementation"};
  first.signature = SignatureSummary{"def handle(self, request)",
                                     "def handle(self, request: Request, retries: int = 3)"};
  // Each metric is a name, a before value and an after value; nullopt for before means the metric
  // did not exist before.
  first.complexity = ComplexitySummary{
      "increased", {{"branches", 1, 3}, {"nesting", 2, 2}, {"with", std::nullopt, 1}}};
  first.changed_tests = {"tests/test_service.py::test_handle (2 callsites)"};
  first.unchanged_tests = {"tests/test_other.py:12 (1 callsite)", "+1 more"};
  first.unchanged_callers = {"pkg/api.py::route (1 callsite)"};
  first.changed_callers = {"pkg/cli.py::main (3 callsites)"};
  // Change kinds, signals, references as before 5, after 2 and delta -3, then four test references
  // after; the last two members stay empty.
  first.facts =
      ReportFacts{{"body changed", "signature changed"}, {}, ReferenceCounts{5, 2, -3}, 4, {}, {}};

  ReportItem second;
  second.symbol = "pkg/util.py::helper";
  second.changes = {"added public function"};
  second.complexity = ComplexitySummary{"new", {{"loops", std::nullopt, 2}}};
  second.tests = "no direct test references found";
  second.facts =
      ReportFacts{{"added"},
                  {"public symbol added", "implementation changed without test movement"},
                  ReferenceCounts{0, 1, 1},
                  0,
                  {},
                  {}};

  report.inspect = {first, second};
  // Three omitted symbol changes split into one high-signal and two low-signal, plus the hint text
  // shown to readers.
  report.omitted = OmittedSummary{
      3, 1, 2, "use --limit 6 to show all high-signal items, --detail full for 2 low-signal facts"};
  return report;
}

// The full report with the origins the review formats read: the first item a method in the
// head revision with callers and tests, the second a deleted function at base lines.
inline AnalysisReport located_report() {
  AnalysisReport report = full_report();
  ItemOrigin& first = report.inspect[0].origin;
  // path and raw_path are equal here; tests that need an odd URI change raw_path only.
  first.path = first.raw_path = "pkg/service.py";
  first.qualified_name = "Service.handle";
  first.start_line = 10;
  first.end_line = 24;
  first.symbol_kind = SymbolKind::method;
  first.kinds = {ChangeKind::body_changed, ChangeKind::signature_changed};
  first.signals = {ReviewSignal::public_signature_changed, ReviewSignal::type_annotations_changed,
                   ReviewSignal::signature_changed_with_unchanged_callers};
  first.caller_sites = {{"pkg/api.py::route", "pkg/api.py", 7, 1, false, {}},
                        {"pkg/cli.py::main", "pkg/cli.py", 30, 3, false, {}}};
  first.test_sites = {
      {"tests/test_service.py::test_handle", "tests/test_service.py", 5, 2, false, {}}};
  // The label totals can exceed the sites: three test labels against one test site leave two drawn
  // as "+2 more".
  first.caller_labels = 2;
  first.test_labels = 3;

  ItemOrigin& second = report.inspect[1].origin;
  second.path = second.raw_path = "pkg/util.py";
  second.qualified_name = "helper";
  second.start_line = 3;
  second.end_line = 4;
  // Not in head, so the renderers use base lines and give this item no link or related locations.
  second.in_head = false;
  second.kinds = {ChangeKind::deleted};
  // This signal is the strongest signal shown for the second item.
  second.signals = {ReviewSignal::public_symbol_deleted};
  return report;
}

}  // namespace velquorin::samples
