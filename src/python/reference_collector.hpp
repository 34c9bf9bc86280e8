// Import bindings and call sites of one module, collected node by node during the module walk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

  // What an import bound to a name, shared by every reference made through that name.
  struct ImportedModule {
    SharedText bound_name;
    SharedText module;
  };
  struct ImportedName {
    SharedText module;
    SharedText imported_name;
  };

  const ParsedModule& module;
  const NodeKinds& kinds;
  SharedText path;                         // module.path, shared by every reference
  NameMap<ImportedModule> module_aliases;  // bound name -> module, from import statements
  // The lengths of the names in `module_aliases`: a receiver of another length is not looked
  // up, so the receivers of a long chain of calls are never hashed.
  std::unordered_set<std::size_t> alias_lengths;
  NameMap<ImportedName> imported_names;  // bound name -> (module, name), from from-imports
  std::vector<Reference> out;

  ReferenceCollector(const ParsedModule& module, const NodeKinds& kinds)
      : module(module), kinds(kinds), path(module.path) {
    // About one reference per hundred bytes of Python; reserving twice that spares regrowth.
    out.reserve(module.source.size() / 48 + 16);
  }

  // Handles a named node that the walk enters in document pre-order, `depth` levels below the
  // root; `symbol` is ts_node_symbol(node). True for a call whose record is completed from its
  // children: the walk then calls leave_call() when it leaves the node.
  bool visit(const TSNode& node, TSSymbol symbol, std::uint32_t depth) {
    if (symbol == kinds.call) return start_call(node, depth);
    if (symbol == kinds.import_statement) {
      handle_import(node);
    } else if (symbol == kinds.import_from_statement) {
      handle_from_import(node);
    } else if (symbol == kinds.assignment) {
      handle_assignment(node);
    } else if (symbol == kinds.return_statement || symbol == kinds.yield) {
      handle_returned(node);
    } else if (symbol == kinds.decorated_definition) {
      handle_decorators(node);
    } else if (symbol == kinds.with_item) {
      handle_with_item(node);
      handle_use(node, symbol);
    } else if (symbol == kinds.for_statement || symbol == kinds.for_in_clause) {
      handle_loop(node);
      handle_use(node, symbol);
    } else if (symbol == kinds.class_definition) {
      handle_local_class(node);
      handle_use(node, symbol);
    } else {
      handle_use(node, symbol);
    }
    return false;
  }

  // Whether the node that the walk enters at `depth` is a child whose field a waiting call needs.
  bool wants_field(std::uint32_t depth) const {
    return !waiting.empty() && waiting.back().stage != Stage::done &&
           waiting.back().parent_depth + 1 == depth;
  }

  // A child that wants_field() asked for, with the field it fills in its parent (0 for none).
  void child(const TSNode& node, TSSymbol symbol, TSFieldId field);

  // Completes the innermost call, from its own node if its children did not tell enough.
  void leave_call();

 private:
  enum class Stage : std::uint8_t { callee, parts, done };

  // A call whose record (reserved at `slot` of `out`) is filled in as the walk reaches its callee
  // (the child in the "function" field) and, for an attribute callee, the attribute's "object"
  // and "attribute" children: the same nodes that child-by-field lookups give.
  struct WaitingCall {
    TSNode call;
    std::size_t slot;
    std::uint32_t parent_depth;  // depth of the node whose children are looked at
    Stage stage = Stage::callee;
    TSNode callee{};
    TSNode object{};
    TSNode attribute{};
  };

  std::string_view text(TSNode node) const;
  bool start_call(TSNode node, std::uint32_t depth);
  void finish_from_nodes(WaitingCall& call);
  void finish_all_waiting();
  void drop(std::size_t slot);
  void fill_name_call(std::size_t slot, TSNode callee);
  bool fill_attribute_call(std::size_t slot, TSNode callee, TSNode object, TSNode attribute);
  Reference& fill(std::size_t slot, ReferenceKind kind, TSNode at);
  Reference& append(ReferenceKind kind, TSNode at);
  void handle_import(TSNode node);
  void handle_from_import(TSNode node);
  void handle_assignment(TSNode node);
  void handle_returned(TSNode node);
  // A class defined inside a function, which is no symbol: an assignment of its first base to
  // its name, so that constructing it constructs that base.
  void handle_local_class(TSNode node);
  // Whether a function encloses the node that starts at byte `start`.
  bool in_function(std::uint32_t start);
  void handle_decorators(TSNode node);
  void handle_with_item(TSNode node);
  void handle_loop(TSNode node);
  // Whether a decorator call passes autouse=True.
  bool passes_autouse(TSNode call) const;
  // The callee text of a call of a name or a dotted name; empty for anything else.
  std::string_view callee_text(TSNode node) const;
  // The text of a name or attribute when it is a dotted name; empty for anything else.
  std::string_view dotted_text(TSNode node) const;
  // What project resolution can follow of a value: "name.path" for a name or attribute,
  // "callee()" for a call of one, the right side of an "or", "C()" for cast(C, x) (else the
  // value of x); empty for anything else.
  std::string value_text(TSNode node) const;

  // A node whose use its parent already recorded: a call's callee, an assignment's target.
  struct Claim {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    TSSymbol symbol = 0;
  };

  // Uses of attributes and special methods (reference_uses.cpp).
  void handle_use(TSNode node, TSSymbol symbol);
  // Records what assigning to, deleting or augmenting (`read` too) `target` runs, and claims
  // it; the targets of nested tuples down to a fixed depth.
  void handle_target(TSNode target, ReferenceKind attribute_kind, bool read, int depth = 0);
  // The call of a builtin named `name` that runs a special method of its first argument.
  void handle_builtin_call(TSNode call, std::string_view name);
  void claim(TSNode node);
  // True, and the claim dropped, when a parent recorded the use of `node` already.
  bool claimed(TSNode node, TSSymbol symbol);
  // The special method `name` of the value `operand` runs at `at`. Nothing is recorded for a
  // module, whose attributes run no code.
  void add_special(std::string_view name, TSNode operand, TSNode at);
  void add_attribute_use(ReferenceKind kind, TSNode object, TSNode attribute, TSNode at);
  // False for a module; else `out` is the operand's text when project resolution can follow it.
  bool operand_text(TSNode operand, std::optional<SharedText>& out);

  // A definition around the walk (or the module level): its extent, whether it is a function,
  // and the uses recorded in it by a hash of kind, name and receiver; a use repeated in the same
  // definition adds no edge, so only the first is kept.
  struct UseScope {
    std::uint32_t end = 0;  // the byte where the definition ends
    bool function = false;
    std::unordered_set<std::uint64_t> seen;
  };
  // Drops the definitions that end before byte `start`.
  void leave_scopes(std::uint32_t start);
  // True when the same use was recorded in the current definition already; else notes it.
  bool repeated_use(ReferenceKind kind, std::string_view name, const SharedText& receiver,
                    TSNode at);

  std::vector<WaitingCall> waiting;  // calls on the current path, innermost last
  std::vector<UseScope> use_scopes;  // definitions around the walk, innermost last
  std::vector<Claim> claims;
  NameMap<SharedText> operand_texts;  // operand texts shared by the uses of one file
};
}  // namespace velquorin
