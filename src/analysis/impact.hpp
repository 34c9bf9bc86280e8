// Blast radius: which references of each snapshot reach each changed symbol.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "git/file_change.hpp"
#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

// Module name -> top-level names of its symbols.
using ModuleIndex = std::map<std::string, std::set<std::string>>;

// Dotted module name of a repository-relative path: pkg/mod.py gives pkg.mod.
std::string module_name(std::string_view path);

ModuleIndex build_module_index(const std::vector<PythonSymbol>& symbols);

void analyze_callers(std::vector<SymbolChange>& changes, const ReferenceIndex& before_references,
                     const ModuleIndex& before_index,
                     const std::vector<PythonSymbol>& before_symbols,
                     const ReferenceIndex& after_references, const ModuleIndex& after_index,
                     const std::vector<PythonSymbol>& after_symbols,
                     const std::vector<FileChange>& file_changes);

void analyze_tests(std::vector<SymbolChange>& changes, const ReferenceIndex& test_references,
                   const std::vector<PythonSymbol>& test_symbols, const ModuleIndex& after_index,
                   const std::vector<FileChange>& file_changes);

}  // namespace velquorin
