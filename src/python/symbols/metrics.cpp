// Structural complexity counters of one definition node: node counts by kind and the deepest
// nesting of compound statements, in one pass over the node's named descendants.
#include "python/symbols/metrics.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "python/symbols/tree_walk.hpp"

namespace velquorin {

namespace {

bool raises_depth(std::string_view kind) {
  return kind == "if_statement" || kind == "for_statement" || kind == "while_statement" ||
         kind == "try_statement" || kind == "with_statement" || kind == "match_statement" ||
         kind == "case_clause" || kind == "except_clause" || kind == "except_group_clause";
}

// The counter that a node of `kind` adds to, if any.
std::uint64_t* counter_for(ComplexityMetrics& m, std::string_view kind) {
  if (kind == "if_statement" || kind == "conditional_expression") return &m.branches;
  if (kind == "for_statement" || kind == "while_statement") return &m.loops;
  if (kind == "boolean_operator") return &m.bool_ops;
  if (kind == "except_clause" || kind == "except_group_clause") return &m.exceptions;
  if (kind == "match_statement") return &m.match;
  if (kind == "with_statement") return &m.with;
  return nullptr;
}

struct MetricsVisitor {
  ComplexityMetrics metrics;
  std::vector<std::uint64_t> depths;  // depth of each named node on the current path

  bool enter(TSNode node) {
    if (!ts_node_is_named(node)) return false;
    std::uint64_t depth = depths.empty() ? 0 : depths.back();
    std::string_view kind = node_kind(node);
    if (raises_depth(kind)) {
      ++depth;
      metrics.nesting = std::max(metrics.nesting, depth);
    }
    if (std::uint64_t* counter = counter_for(metrics, kind)) ++*counter;
    depths.push_back(depth);
    return true;
  }

  void leave(TSNode) { depths.pop_back(); }
};

}  // namespace

ComplexityMetrics compute_metrics(TSNode definition, std::uint64_t line_count) {
  MetricsVisitor visitor;
  visitor.metrics.lines = line_count;
  walk_tree(definition, visitor);
  return visitor.metrics;
}

}  // namespace velquorin
