// Renders the report as YAML (through libyaml), JSON, SARIF, workflow commands or a Markdown
// review, and prints it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "report/report_model.hpp"

namespace velquorin {

std::string render_json(const AnalysisReport& report);

Result<std::string> render_yaml(const AnalysisReport& report);

// One SARIF 2.1.0 log: one run, a rule per review signal and per change kind, one result per
// shown item.
std::string render_sarif(const AnalysisReport& report);

// One GitHub Actions workflow command (::warning or ::notice) per shown item.
std::string render_github(const AnalysisReport& report);

// A pull-request comment holds at most 65,536 characters; the review keeps 1 KiB of that free
// for a heading or marker that a script puts above it.
inline constexpr std::size_t kMarkdownMaxBytes = 65536 - 1024;

struct MarkdownSettings {
  std::string link_base;  // empty: symbols are not linked
  std::size_t max_bytes = kMarkdownMaxBytes;
};

// The pull-request review: summary, table, Mermaid graph and details, at most
// `settings.max_bytes` bytes with the printed line break.
std::string render_markdown(const AnalysisReport& report, const MarkdownSettings& settings);

// Writes `text` and one "\n" to standard output in one write. Fails with a message naming
// the failed write when standard output cannot be written.
Status print_report(std::string_view text);

}  // namespace velquorin
