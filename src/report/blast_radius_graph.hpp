// The blast radius of the top report items as a Mermaid flowchart: each changed symbol, the
// callers that reach it and the tests that call it, bounded in nodes.
#pragma once

#include <cstddef>
#include <string>

#include "report/report_model.hpp"

namespace velquorin {

inline constexpr std::size_t kGraphItems = 5;
inline constexpr std::size_t kGraphNodes = 30;

// The flowchart source (without the code fence), or an empty text when no item is shown.
std::string blast_radius_graph(const AnalysisReport& report);

}  // namespace velquorin
