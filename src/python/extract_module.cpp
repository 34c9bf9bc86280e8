// Symbols and references of a parsed module from one walk over its tree.
#include "python/extract_module.hpp"

#include <utility>

#include "python/module_walk.hpp"

namespace velquorin {

ModuleExtraction extract_module(const ParsedModule& module) {
  ModuleExtraction out;
  if (!module.tree) return out;
  NodeKinds scratch;
  const NodeKinds& kinds = node_kinds_for(ts_tree_language(module.tree.get()), scratch);
  SymbolCollector symbols(module, kinds);
  ReferenceCollector references(module, kinds);
  walk_module(module, kinds, &symbols, &references);
  out.symbols = std::move(symbols.symbols);
  out.references = std::move(references.out);
  return out;
}

}  // namespace velquorin
