// Builds the ordered report tree that the JSON and YAML renderers share.
#include "report/render_tree.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velquorin {

namespace {

using Tree = nlohmann::ordered_json;

// Builds a JSON array of the texts in order; an empty input gives an empty array, so keys filled
// through this function directly (change_kinds, signals, changes) are always written, and the YAML
// renderer shows them as [].
Tree text_list(const std::vector<std::string>& texts) {
  Tree list = Tree::array();
  for (const std::string& text : texts)
    list.push_back(text);
  return list;
}

// Adds `key` only when `texts` has elements.
void add_optional_list(Tree& object, const char* key, const std::vector<std::string>& texts) {
  // Keys land in ordered_json in insertion order, so a key skipped here leaves no gap and the next
  // added key takes its place in the output.
  if (!texts.empty()) object[key] = text_list(texts);
}

// All three counts are written even when 0, so the scope block always has the same three keys.
Tree scope_tree(const ReportScope& scope) {
  Tree tree = Tree::object();
  tree["changed_files"] = scope.changed_files;
  tree["changed_symbols"] = scope.changed_symbols;
  tree["changed_test_files"] = scope.changed_test_files;
  return tree;
}

// symbol_changes and hint are always written; the two signal counts only when non-zero, e.g.
// high_signal 0 and low_signal 3 give the keys symbol_changes, low_signal, hint.
Tree omitted_tree(const OmittedSummary& omitted) {
  Tree tree = Tree::object();
  tree["symbol_changes"] = omitted.symbol_changes;
  if (omitted.high_signal > 0) tree["high_signal"] = omitted.high_signal;
  if (omitted.low_signal > 0) tree["low_signal"] = omitted.low_signal;
  tree["hint"] = omitted.hint;
  return tree;
}

Tree complexity_tree(const ComplexitySummary& complexity) {
  Tree tree = Tree::object();
  tree["status"] = complexity.status;
  // A summary with no metric rows keeps only status; each row always has name, and before or after
  // only when that side has a value.
  if (!complexity.metrics.empty()) {
    Tree metrics = Tree::array();
    for (const MetricChange& metric : complexity.metrics) {
      Tree entry = Tree::object();
      entry["name"] = metric.name;
      if (metric.before) entry["before"] = *metric.before;
      if (metric.after) entry["after"] = *metric.after;
      metrics.push_back(std::move(entry));
    }
    tree["metrics"] = std::move(metrics);
  }
  return tree;
}

Tree facts_tree(const ReportFacts& facts) {
  Tree tree = Tree::object();
  tree["change_kinds"] = text_list(facts.change_kinds);
  tree["signals"] = text_list(facts.signals);
  Tree references = Tree::object();
  references["before"] = facts.references.before;
  references["after"] = facts.references.after;
  // delta is a signed count, so it enters the tree as number_integer while the other counts are
  // number_unsigned; both print plain.
  references["delta"] = facts.references.delta;
  tree["references"] = std::move(references);
  tree["test_references_after"] = facts.test_references_after;
  if (facts.direct_tests) tree["direct_tests"] = *facts.direct_tests;
  if (facts.transitive_tests) tree["transitive_tests"] = *facts.transitive_tests;
  return tree;
}

// The key order built here is the printed order; origin is never copied into the tree, so YAML and
// JSON never show it.
Tree item_tree(const ReportItem& item) {
  Tree tree = Tree::object();
  tree["symbol"] = item.symbol;
  tree["changes"] = text_list(item.changes);
  if (item.signature) {
    Tree signature = Tree::object();
    signature["before"] = item.signature->before;
    signature["after"] = item.signature->after;
    tree["signature"] = std::move(signature);
  }
  if (item.complexity) tree["complexity"] = complexity_tree(*item.complexity);
  add_optional_list(tree, "changed_tests", item.changed_tests);
  add_optional_list(tree, "unchanged_tests", item.unchanged_tests);
  if (item.tests) tree["tests"] = *item.tests;
  add_optional_list(tree, "unchanged_callers", item.unchanged_callers);
  add_optional_list(tree, "changed_callers", item.changed_callers);
  if (item.facts) tree["facts"] = facts_tree(*item.facts);
  return tree;
}

}  // namespace

nlohmann::ordered_json report_tree(const AnalysisReport& report) {
  Tree tree = Tree::object();
  // The cast stores the version as an unsigned 64-bit number, the number_unsigned case that the
  // YAML emitter prints plain.
  tree["schema_version"] = static_cast<std::uint64_t>(report.schema_version);
  tree["detail"] = detail_level_name(report.detail);
  tree["scope"] = scope_tree(report.scope);
  // A present summary that counts 0 files is dropped like an absent one.
  if (report.parse_errors && report.parse_errors->files > 0) {
    Tree parse_errors = Tree::object();
    parse_errors["files"] = report.parse_errors->files;
    tree["parse_errors"] = std::move(parse_errors);
  }
  if (report.note) tree["note"] = *report.note;
  if (!report.inspect.empty()) {
    Tree inspect = Tree::array();
    for (const ReportItem& item : report.inspect)
      inspect.push_back(item_tree(item));
    tree["inspect"] = std::move(inspect);
  }
  if (report.omitted) tree["omitted"] = omitted_tree(*report.omitted);
  add_optional_list(tree, "widened_tests", report.widened_tests);
  return tree;
}

}  // namespace velquorin
