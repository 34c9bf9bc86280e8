// Structural complexity counters of one definition node.
#pragma once

#include <cstdint>

#include <tree_sitter/api.h>

namespace velquorin {

struct ComplexityMetrics {
  std::uint64_t lines = 0;
  std::uint64_t branches = 0;
  std::uint64_t loops = 0;
  std::uint64_t bool_ops = 0;
  std::uint64_t exceptions = 0;
  std::uint64_t match = 0;
  std::uint64_t with = 0;
  std::uint64_t nesting = 0;

  bool operator==(const ComplexityMetrics&) const = default;
};

// Counts over a "function_definition" or "class_definition" node (without decorators).
ComplexityMetrics compute_metrics(TSNode definition, std::uint64_t line_count);

}  // namespace velquorin
