// The per-node steps of the complexity counters, shared by the single-definition computation and
// the module walk that counts every symbol at once.
#pragma once

#include "python/node_kinds.hpp"
#include "python/symbols/metrics.hpp"

namespace velquorin {

inline void count_node(ComplexityMetrics& metrics, MetricCounter counter) {
  switch (counter) {
    case MetricCounter::none:
      break;
    case MetricCounter::branches:
      ++metrics.branches;
      break;
    case MetricCounter::loops:
      ++metrics.loops;
      break;
    case MetricCounter::bool_ops:
      ++metrics.bool_ops;
      break;
    case MetricCounter::exceptions:
      ++metrics.exceptions;
      break;
    case MetricCounter::match:
      ++metrics.match;
      break;
    case MetricCounter::with:
      ++metrics.with;
      break;
  }
}

// Adds the node counts of `from` (not its lines or nesting) to `into`.
inline void add_node_counts(ComplexityMetrics& into, const ComplexityMetrics& from) {
  into.branches += from.branches;
  into.loops += from.loops;
  into.bool_ops += from.bool_ops;
  into.exceptions += from.exceptions;
  into.match += from.match;
  into.with += from.with;
}

}  // namespace velquorin
