// The report as one ordered tree of mappings, lists, texts and integers; both renderers walk
// it, so key order and the presence rules of optional keys live here alone.
#pragma once

#include <nlohmann/json.hpp>

#include "report/report_model.hpp"

namespace velquorin {

// Members in output order; absent optional keys and empty optional lists are left out.
nlohmann::ordered_json report_tree(const AnalysisReport& report);

}  // namespace velquorin
