// What a run knows of one revision, and the whole result of the analysis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/test_movement.hpp"
#include "git/file_change.hpp"
#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

struct RevisionSnapshot {
  std::vector<std::string> parse_error_paths;
  std::vector<PythonSymbol> symbols;
  std::uint64_t files_parsed = 0;
  std::uint64_t files_with_parse_errors = 0;
  ReferenceIndex references;
};

struct AnalysisResult {
  std::vector<FileChange> file_changes;
  RevisionSnapshot before;
  RevisionSnapshot after;
  std::vector<SymbolChange> symbol_changes;
  TestMovementSummary test_movement;
};

}  // namespace velquorin
