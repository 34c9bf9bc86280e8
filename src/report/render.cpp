// JSON rendering: the report tree pretty-printed with two-space indentation.
#include "report/render.hpp"

#include "report/render_tree.hpp"

namespace velquorin {

std::string render_json(const AnalysisReport& report) {
  // Non-ASCII stays UTF-8; an invalid byte (never produced by the report) becomes U+FFFD
  // instead of throwing.
  return report_tree(report).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velquorin
