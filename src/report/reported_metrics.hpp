// The seven complexity counters that the report shows, in report order, with their slot in
// ComplexityDelta::delta. The line count is never shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "python/symbols/metrics.hpp"

namespace velquorin {

struct ReportedMetric {
  const char* name;
  std::uint64_t ComplexityMetrics::*counter;
  std::size_t delta_slot;
};

inline constexpr std::array<ReportedMetric, 7> kReportedMetrics{{
    {"branches", &ComplexityMetrics::branches, 1},
    {"loops", &ComplexityMetrics::loops, 2},
    {"bool_ops", &ComplexityMetrics::bool_ops, 3},
    {"exceptions", &ComplexityMetrics::exceptions, 4},
    {"match", &ComplexityMetrics::match, 5},
    {"with", &ComplexityMetrics::with, 6},
    {"nesting", &ComplexityMetrics::nesting, 7},
}};

}  // namespace velquorin
