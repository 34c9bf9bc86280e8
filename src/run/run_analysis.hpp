// The run driver: gathers the three snapshots, applies the parse-error gate, runs the
// analyses in order, and the program entry that prints the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_result.hpp"
#include "analysis/resolution.hpp"
#include "cli/options.hpp"
#include "core/error.hpp"
#include "git/git_runner.hpp"
#include "run/run_progress.hpp"

namespace velquorin {

// The parse-error refusal, or nothing when no snapshot holds a parse error.
std::optional<Error> parse_error_gate(const RevisionSnapshot& before, const RevisionSnapshot& after,
                                      const RevisionSnapshot& tests);

// The whole analysis of one run (the repository, revisions, parse-error switch, source roots
// of `options`); with `progress`, its stage and file counts are kept there while it works.
Result<AnalysisResult> run_analysis(const RunOptions& options, RunProgress* progress = nullptr);

// Program entry: returns the exit status.
int run_program(const std::vector<std::string>& args);

}  // namespace velquorin
