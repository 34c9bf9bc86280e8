// Import bindings and call sites of one module, found in one pre-order pass over its tree.
#include "python/references.hpp"

#include <utility>

#include "python/module_walk.hpp"

namespace velquorin {

std::vector<Reference> extract_references(const ParsedModule& module) {
  if (!module.tree) return {};
  NodeKinds scratch;
  const NodeKinds& kinds = node_kinds_for(ts_tree_language(module.tree.get()), scratch);
  ReferenceCollector references(module, kinds);
  walk_module(module, kinds, nullptr, &references);
  return std::move(references.out);
}

}  // namespace velquorin
