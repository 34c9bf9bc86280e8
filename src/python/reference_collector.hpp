// Import bindings and call sites of one module, collected node by node during the module walk.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tree_sitter/api.h>

#include "python/node_kinds.hpp"
#include "python/parsed_module.hpp"
#include "python/reference.hpp"

namespace velquorin {

struct ReferenceCollector {
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  template <typename Value>
  using NameMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

  struct ImportedName {
    std::string module;
    std::string imported_name;
  };

  const ParsedModule& module;
  const NodeKinds& kinds;
  NameMap<std::string> module_aliases;   // bound name -> module, from import statements
  NameMap<ImportedName> imported_names;  // bound name -> (module, name), from from-imports
  std::vector<Reference> out;

  ReferenceCollector(const ParsedModule& module, const NodeKinds& kinds)
      : module(module), kinds(kinds) {}

  // Handles one named node reached in document pre-order; `symbol` is ts_node_symbol(node).
  void visit(TSNode node, TSSymbol symbol) {
    if (symbol == kinds.call) {
      handle_call(node);
    } else if (symbol == kinds.import_statement) {
      handle_import(node);
    } else if (symbol == kinds.import_from_statement) {
      handle_from_import(node);
    }
  }

 private:
  std::string_view text(TSNode node) const;
  Reference& emit(ReferenceKind kind, TSNode at);
  void handle_import(TSNode node);
  void handle_from_import(TSNode node);
  void handle_call(TSNode node);
  void handle_name_call(TSNode callee);
  void handle_attribute_call(TSNode callee);
};

}  // namespace velquorin
