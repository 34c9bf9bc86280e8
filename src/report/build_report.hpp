// Report shaping: which changes are shown, in which order, and what was left out.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/analysis_result.hpp"
#include "analysis/diff/symbol_change.hpp"
#include "report/detail_level.hpp"
#include "report/report_model.hpp"

namespace velquorin {

std::vector<const SymbolChange*> select_report_changes(const std::vector<SymbolChange>& changes,
                                                       DetailLevel detail, ItemLimit limit);

AnalysisReport build_report(const AnalysisResult& result, DetailLevel detail, ItemLimit limit,
                            std::uint64_t caller_preview_limit);

}  // namespace velquorin
