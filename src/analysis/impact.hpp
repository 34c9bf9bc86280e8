// Blast radius: which references of each snapshot reach each changed symbol.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/source_roots.hpp"
#include "core/paths.hpp"
#include "git/file_change.hpp"
#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

// Module name -> top-level names of its symbols.
using ModuleIndex = std::map<std::string, std::set<std::string>>;

// Dotted module name of a repository-relative path: pkg/mod.py gives pkg.mod.
std::string module_name(std::string_view path);
// The same for the path below its source root: with the root src, src/pkg/mod.py gives pkg.mod.
std::string module_name(std::string_view path, const SourceRoots& source_roots);

ModuleIndex build_module_index(const std::vector<PythonSymbol>& symbols,
                               const SourceRoots& source_roots = {});

// Every path of the file changes plus the old path of each rename, in path order.
using ChangedPaths = std::set<std::string, PathLess>;
ChangedPaths collect_changed_paths(const std::vector<FileChange>& file_changes);

// The hit that `reference` makes on the changed symbol, if it resolves to it. `symbols` are the
// snapshot's symbols, searched for the enclosing caller.
std::optional<ReferenceHit> match_reference(const SymbolChange& change, const Reference& reference,
                                            const std::vector<PythonSymbol>& symbols,
                                            const ModuleIndex& index,
                                            const ChangedPaths& changed_paths,
                                            const SourceRoots& source_roots = {});

// The references of one snapshot that reach `change`, in reference order. Scans every
// reference; analyze_callers and analyze_tests use indexes built once for all changes instead.
ReferenceImpact collect_impact(const SymbolChange& change, const ReferenceIndex& references,
                               const std::vector<PythonSymbol>& symbols, const ModuleIndex& index,
                               const ChangedPaths& changed_paths,
                               const SourceRoots& source_roots = {});

// Module names of the changed symbols are taken below `source_roots` (as build_module_index
// made the indexes).
void analyze_callers(std::vector<SymbolChange>& changes, const ReferenceIndex& before_references,
                     const ModuleIndex& before_index,
                     const std::vector<PythonSymbol>& before_symbols,
                     const ReferenceIndex& after_references, const ModuleIndex& after_index,
                     const std::vector<PythonSymbol>& after_symbols,
                     const std::vector<FileChange>& file_changes,
                     const SourceRoots& source_roots = {});

void analyze_tests(std::vector<SymbolChange>& changes, const ReferenceIndex& test_references,
                   const std::vector<PythonSymbol>& test_symbols, const ModuleIndex& after_index,
                   const std::vector<FileChange>& file_changes,
                   const SourceRoots& source_roots = {});

}  // namespace velquorin
