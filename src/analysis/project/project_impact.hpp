// Blast radius in project resolution: references are followed through the project's modules,
// re-exports, classes and fixtures to the definition they reach.
#pragma once

#include <string>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/impact.hpp"
#include "analysis/project/project_index.hpp"
#include "analysis/project/test_reach.hpp"
#include "analysis/run_tasks.hpp"
#include "git/file_change.hpp"
#include "python/reference.hpp"
#include "python/revision_snapshot.hpp"

namespace velquorin {

// The impact of every change in one snapshot's references, resolved in `index`, which holds
// at least that snapshot's files; in change order.
std::vector<ReferenceImpact> collect_project_impacts(const std::vector<SymbolChange>& changes,
                                                     const ReferenceIndex& references,
                                                     ProjectIndex& index,
                                                     const ChangedPaths& changed_paths);

// The project-resolution counterpart of analyze_callers and analyze_tests together: fills the
// three impacts and the reference delta of every change. `roots` are the source roots. With
// `selection`, also the chained tests of every change, and the tests selected to run there,
// among the test files that pytest collects when `collected` is given. Independent parts run
// through `run_tasks`; the outcome does not depend on how it runs them.
void analyze_project_impacts(std::vector<SymbolChange>& changes, const RevisionSnapshot& before,
                             const RevisionSnapshot& after, const RevisionSnapshot& tests,
                             const std::vector<FileChange>& file_changes, const SourceRoots& roots,
                             TestSelection* selection = nullptr,
                             const PytestFiles* collected = nullptr,
                             const RunTasks& run_tasks = run_in_turn);

// The tests that reference a change themselves, or are changed, as a selection to run (the
// references found by either resolution).
TestSelection select_direct_tests(std::vector<SymbolChange>& changes, const RevisionSnapshot& after,
                                  const RevisionSnapshot& tests,
                                  const std::vector<FileChange>& file_changes,
                                  const SourceRoots& roots);

// The source roots of a run in project resolution: `configured` when given, else the default
// roots among the head revision's paths.
SourceRoots project_source_roots(const std::vector<std::string>& configured,
                                 const std::vector<std::string>& head_paths);

}  // namespace velquorin
