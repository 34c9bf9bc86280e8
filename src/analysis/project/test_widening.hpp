// The tests a change selects where the call graph cannot bound its effect: module-level code,
// conftest.py files, fixtures and the data files of test folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/project/call_graph.hpp"
#include "git/file_change.hpp"
#include "python/revision_snapshot.hpp"

namespace velquorin {

struct TestWidening {
  std::vector<std::uint32_t> tests;  // test nodes of the graph, possibly repeated
  std::vector<std::string> reasons;  // one per widening change, in path order
};

// The widened tests of a run: every test below the folder of a changed conftest.py or of a
// changed file that is not Python inside a test folder, every test of a file whose fixture
// changed, and every test of the test modules that import a module whose top level changed.
TestWidening widen_tests(const CallGraph& graph, const ProjectIndex& head,
                         const std::vector<SymbolChange>& changes, const RevisionSnapshot& before,
                         const RevisionSnapshot& after, const RevisionSnapshot& tests,
                         const std::vector<FileChange>& file_changes);

}  // namespace velquorin
