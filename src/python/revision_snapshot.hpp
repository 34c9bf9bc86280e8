// What a run knows of one revision: its symbols, references and parse counters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

struct RevisionSnapshot {
  std::vector<std::string> parse_error_paths;
  std::vector<PythonSymbol> symbols;
  std::uint64_t files_parsed = 0;
  std::vector<std::string> paths;  // every parsed file, in processing order
  std::uint64_t files_with_parse_errors = 0;
  ReferenceIndex references;
};

}  // namespace velquorin
