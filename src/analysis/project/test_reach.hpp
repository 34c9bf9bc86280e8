// Transitive test reach: the tests from which a chain in the head's call graph leads to each
// changed symbol, and the selection of tests that a change asks to run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/project/project_index.hpp"
#include "analysis/project/pytest_files.hpp"
#include "analysis/run_tasks.hpp"
#include "git/file_change.hpp"
#include "python/revision_snapshot.hpp"

namespace velquorin {

struct TestSelection {
  std::vector<std::string> node_ids;  // pytest node ids, in path and line order
  std::uint64_t total = 0;            // tests in the head's test files
  std::uint64_t widened = 0;          // selected only because the graph cannot bound a change
  std::vector<std::string> widening;  // why, one reason per widening change, in path order
};

// Fills the chained tests of every change from `head` (the index of the head's files and test
// files) and returns the selection over all of them. Without `chains`, only the selection of
// the tests that reference a change themselves (or are changed), and no chained tests. With
// `collected`, only the test files that pytest collects hold tests. With `twin` (an index of
// the same files built apart), part of the graph is built in it; that and the walks run through
// `run_tasks`, and the outcome does not depend on how it runs them.
TestSelection analyze_test_reach(std::vector<SymbolChange>& changes, ProjectIndex& head,
                                 const RevisionSnapshot& before, const RevisionSnapshot& after,
                                 const RevisionSnapshot& tests,
                                 const std::vector<FileChange>& file_changes, bool chains = true,
                                 const PytestFiles* collected = nullptr,
                                 std::unique_ptr<ProjectIndex> twin = nullptr,
                                 const RunTasks& run_tasks = run_in_turn);

// The pytest node id of a test: path::Class::method.
std::string pytest_node_id(const PythonSymbol& test);

}  // namespace velquorin
