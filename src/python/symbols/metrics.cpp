// Structural complexity counters of one definition node: node counts by kind and the deepest
// nesting of compound statements, in one pass over the node's named descendants.
#include "python/symbols/metrics.hpp"

#include <algorithm>
#include <vector>

#include "python/node_kinds.hpp"
#include "python/symbols/metrics_counting.hpp"
#include "python/symbols/tree_walk.hpp"

namespace velquorin {

namespace {

struct MetricsVisitor {
  const NodeKinds& kinds;
  ComplexityMetrics metrics;
  std::vector<std::uint64_t> depths;  // depth of each named node on the current path

  bool enter(TSNode node) {
    if (!ts_node_is_named(node)) return false;
    std::uint64_t depth = depths.empty() ? 0 : depths.back();
    const KindInfo& kind = kinds.info(ts_node_symbol(node));
    if (kind.flags & kKindRaisesNesting) {
      ++depth;
      metrics.nesting = std::max(metrics.nesting, depth);
    }
    count_node(metrics, kind.counter);
    depths.push_back(depth);
    return true;
  }

  void leave(TSNode) { depths.pop_back(); }
};

}  // namespace

ComplexityMetrics compute_metrics(TSNode definition, std::uint64_t line_count) {
  NodeKinds scratch;
  MetricsVisitor visitor{node_kinds_for(ts_tree_language(definition.tree), scratch), {}, {}};
  visitor.metrics.lines = line_count;
  walk_tree(definition, visitor);
  return visitor.metrics;
}

}  // namespace velquorin
