// Whether the tests moved along with the code: changed test files and untested changed files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "git/file_change.hpp"

namespace velquorin {

struct TestMovementSummary {
  std::vector<std::string> changed_test_files;      // path order
  std::vector<std::string> untested_changed_files;  // path order
  std::uint64_t test_parse_error_count = 0;
};

// The stem a test file name points at: test_parser.py and parser_test.py give "parser".
std::optional<std::string> test_subject_stem(std::string_view path);

TestMovementSummary summarize_test_movement(const std::vector<FileChange>& file_changes,
                                            const std::vector<SymbolChange>& symbol_changes,
                                            std::uint64_t test_parse_error_count);

}  // namespace velquorin
