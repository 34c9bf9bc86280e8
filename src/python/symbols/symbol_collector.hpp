// Functions, methods and classes of one module, collected node by node during the module walk:
// headers and names when a definition is reached, complexity counters and body fingerprints
// accumulated while its subtree is walked, all finished when the walk leaves the definition.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "python/node_kinds.hpp"
#include "python/parsed_module.hpp"
#include "python/symbols/fingerprint_writer.hpp"
#include "python/symbols/metrics_counting.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

struct SymbolCollector {
  // What entering a node started, to be finished when the walk leaves it.
  enum Role : std::uint16_t {
    kRoleFunctionDepth = 1u << 0,    // a function definition: function depth raised
    kRoleStopped = 1u << 1,          // a class inside a function: no symbols below
    kRoleClassSymbol = 1u << 2,      // a class symbol was opened
    kRoleFunctionSymbol = 1u << 3,   // a function or method symbol was opened
    kRoleScanShift = 4,              // two bits: the enclosing class's NestedDefinitionScan role
    kRoleRaisesNesting = 1u << 6,    // nesting depth raised
    kRoleBodyRoot = 1u << 7,         // the body serialization started here
    kRoleStructureOpen = 1u << 8,    // an inner node of the body serialization
    kRoleStructurePaused = 1u << 9,  // a comment whose subtree the serialization skips
  };

  const ParsedModule& module;
  std::string_view source;
  const NodeKinds& kinds;
  std::vector<PythonSymbol> symbols;

  SymbolCollector(const ParsedModule& module, const NodeKinds& kinds);
  ~SymbolCollector();
  SymbolCollector(const SymbolCollector&) = delete;
  SymbolCollector& operator=(const SymbolCollector&) = delete;

  // Called for every node the walk reaches, in document pre-order. `named_walk` tells that the node
  // is named and lies under no anonymous node (the nodes that definitions, counters and references
  // are looked for in). Sets `walk_children` when the body serialization needs the children of a
  // node that the named walk would not enter. Returns the roles to hand to leave().
  std::uint16_t enter(const TSNode& node, const KindInfo& kind, bool named_walk, bool has_children,
                      bool& walk_children) {
    std::uint16_t roles = 0;
    walk_children = false;
    if (pending_body != nullptr && node.id == pending_body) start_body(roles);
    if (writing && paused == 0) {
      if (writer.enter(node, kind, has_children)) {
        roles |= kRoleStructureOpen;
        walk_children = true;
      } else if (has_children) {
        ++paused;
        roles |= kRoleStructurePaused;
      }
    }
    if (!named_walk) return roles;

    if (kind.flags & kKindRaisesNesting) {
      ++raise_depth;
      roles |= kRoleRaisesNesting;
      if (!open_symbols.empty())
        open_symbols.back().deepest = std::max(open_symbols.back().deepest, raise_depth);
    }
    if (kind.counter != MetricCounter::none && !open_symbols.empty())
      count_node(open_symbols.back().counts, kind.counter);
    if (!scans.empty())
      roles |=
          static_cast<std::uint16_t>(scans.back().scan.enter(node, kind, ranges) << kRoleScanShift);
    if (kind.flags & kKindDecoratedDefinition) decorated = node;
    if (stopped == 0 && (kind.flags & (kKindFunctionDefinition | kKindClassDefinition)))
      enter_definition(node, kind, roles);
    return roles;
  }

  // Called after the subtree of every node whose enter() returned roles (at once for a node whose
  // children are not walked). `node_of()` gives the node; it is rarely needed.
  template <typename NodeOf>
  void leave(std::uint16_t roles, NodeOf&& node_of) {
    if (roles & (kRoleFunctionSymbol | kRoleClassSymbol)) close_symbol(roles);
    if (roles & kRoleFunctionDepth) --function_depth;
    if (roles & kRoleStopped) --stopped;
    if (auto scan_role = static_cast<NestedDefinitionScan::Role>((roles >> kRoleScanShift) & 3))
      scans.back().scan.leave(scan_role, ranges);
    if (roles & kRoleRaisesNesting) --raise_depth;
    if (roles & kRoleStructureOpen) writer.leave(node_of);
    if (roles & kRoleStructurePaused) --paused;
    if (roles & kRoleBodyRoot) finish_body();
  }

 private:
  struct OpenSymbol {
    std::size_t index;  // in `symbols`
    TSNode body;        // functions: the "body" child, null if none
    bool body_written = false;
    std::uint32_t start_byte = 0;
    std::uint32_t end_byte = 0;
    ComplexityMetrics counts;  // node counts of the subtree so far
    std::uint64_t base_depth = 0;
    std::uint64_t deepest = 0;
    // A property accessor's own header, which its body fingerprint takes in: a changed setter
    // is a changed body.
    std::string accessor_header;
  };
  struct ClassScan {
    NestedDefinitionScan scan;
    std::size_t ranges_begin = 0;  // this class's entries of `ranges`
  };

  void start_body(std::uint16_t& roles);
  void enter_definition(const TSNode& node, const KindInfo& kind, std::uint16_t& roles);
  PythonSymbol& open_symbol(TSNode node, std::string_view name, std::string_view header,
                            SymbolKind kind, TSNode body);
  void close_symbol(std::uint16_t roles);
  void finish_body();
  // Gives a property's setter, deleter or getter the header and signature of the property it
  // extends (what callers of the name see), keeping its own header for its body fingerprint.
  void keep_property_header(TSNode node, std::string_view name);

  // Symbol walk state.
  std::uint32_t function_depth = 0;
  std::uint32_t stopped = 0;
  // The owner text of each enclosing class symbol's members, innermost last.
  std::vector<SharedText> class_owners;
  // Per enclosing class symbol, innermost last: its properties by name, each with the index in
  // `symbols` of the latest definition of that name.
  std::vector<std::map<std::string, std::size_t, std::less<>>> class_properties;
  // The latest decorated definition entered: decorates the next definition when that is its own.
  TSNode decorated{};
  std::vector<OpenSymbol> open_symbols;

  // Nesting depth of the node being visited, counted from the root.
  std::uint64_t raise_depth = 0;

  // Class fingerprints.
  std::vector<ClassScan> scans;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;

  // Body fingerprint of the open function symbol.
  const void* pending_body = nullptr;
  bool writing = false;
  std::uint32_t paused = 0;
  HashSink hash;
  StructureWriter<HashSink> writer{hash, source, {}};

  TSTreeCursor children_cursor;  // reused for looking at a definition's own children
};

}  // namespace velquorin
