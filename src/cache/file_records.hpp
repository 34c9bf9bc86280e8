// The per-file records that one file version gives a run: everything the analysis needs of it.
#pragma once

#include <vector>

#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

// Symbols and references of one file version, with its parse-error flag; every record's path
// is the file's repository-relative path.
struct FileRecords {
  bool has_parse_errors = false;
  std::vector<PythonSymbol> symbols;
  std::vector<Reference> references;
};

}  // namespace velquorin
