// Symbols and references of a parsed module from one walk over its tree.
#pragma once

#include <vector>

#include "python/parsed_module.hpp"
#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

struct ModuleExtraction {
  std::vector<PythonSymbol> symbols;  // as extract_symbols gives them
  std::vector<Reference> references;  // as extract_references gives them
};

// The same results as extract_symbols and extract_references, for about the cost of one of them.
ModuleExtraction extract_module(const ParsedModule& module);

}  // namespace velquorin
