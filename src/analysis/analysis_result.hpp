// The whole result of the analysis of one run.
#pragma once

#include <optional>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/project/test_reach.hpp"
#include "analysis/test_movement.hpp"
#include "git/file_change.hpp"
#include "python/revision_snapshot.hpp"

namespace velquorin {

struct AnalysisResult {
  std::vector<FileChange> file_changes;
  RevisionSnapshot before;
  RevisionSnapshot after;
  std::vector<SymbolChange> symbol_changes;
  TestMovementSummary test_movement;
  // The head's test files, whose references reach the changed symbols.
  RevisionSnapshot tests;
  // The tests to run, in transitive test reach.
  std::optional<TestSelection> test_selection;
};

}  // namespace velquorin
