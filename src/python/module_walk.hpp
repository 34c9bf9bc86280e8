// The one pre-order walk over a module's tree that feeds symbol and reference collection.
#pragma once

#include "python/node_kinds.hpp"
#include "python/parsed_module.hpp"
#include "python/reference_collector.hpp"
#include "python/symbols/symbol_collector.hpp"

namespace velquorin {

// Walks the module's tree once with a fast tree cursor (no call-stack frame per level) and hands
// the nodes to the given collectors; either may be null.
void walk_module(const ParsedModule& module, const NodeKinds& kinds, SymbolCollector* symbols,
                 ReferenceCollector* references);

}  // namespace velquorin
