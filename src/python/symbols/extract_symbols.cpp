// Finds the functions, methods and classes of a parsed module, with their headers, signatures,
// body fingerprints, line spans and complexity counters, in one walk over its tree.
#include "python/symbols/extract_symbols.hpp"

#include <utility>

#include "python/module_walk.hpp"

namespace velquorin {

std::vector<PythonSymbol> extract_symbols(const ParsedModule& module) {
  if (!module.tree) return {};
  NodeKinds scratch;
  const NodeKinds& kinds = node_kinds_for(ts_tree_language(module.tree.get()), scratch);
  SymbolCollector symbols(module, kinds);
  walk_module(module, kinds, &symbols, nullptr);
  return std::move(symbols.symbols);
}

}  // namespace velquorin
