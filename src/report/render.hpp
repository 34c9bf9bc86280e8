// Renders the report as YAML (through libyaml) or JSON, and prints it.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "report/report_model.hpp"

namespace velquorin {

std::string render_json(const AnalysisReport& report);

Result<std::string> render_yaml(const AnalysisReport& report);

// Writes `text` and one "\n" to standard output in one write. Fails with a message naming
// the failed write when standard output cannot be written.
Status print_report(std::string_view text);

}  // namespace velquorin
