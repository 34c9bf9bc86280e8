// A tree cursor that walks the runtime's own subtree records: the same nodes, positions, aliases
// and field ids as a TSTreeCursor, without the cursor's per-step bookkeeping.
#pragma once

#include <cstdint>
#include <vector>

#include <tree_sitter/api.h>

namespace velquorin {

// One node on the walk's path: a visible node, or a hidden one whose children are spliced into
// its nearest visible ancestor.
struct FastWalkEntry {
  const void* subtree = nullptr;  // the runtime's subtree record, inside its parent's children
  std::uint32_t byte = 0;         // start of the node (after its padding)
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::uint32_t child_index = 0;             // among the parent's children
  std::uint32_t structural_child_index = 0;  // among the parent's non-extra children
  TSSymbol alias = 0;                        // from the parent's production, 0 for none
  bool visible = false;                      // a node the cursor stops on
};

struct FastWalk {
  const TSTree* tree = nullptr;
  const TSLanguage* language = nullptr;
  std::vector<FastWalkEntry> path;  // the start node first, the current node last
};

// The node the walk stands on.
struct FastWalkNode {
  TSNode node;        // what ts_tree_cursor_current_node gives
  TSSymbol symbol;    // ts_node_symbol(node)
  bool has_children;  // ts_node_child_count(node) > 0
};

// Starts the walk at `node`, which it never leaves (as ts_tree_cursor_reset).
void fast_walk_reset(FastWalk& walk, TSNode node);

// Moves as ts_tree_cursor_goto_first_child, ts_tree_cursor_goto_next_sibling and
// ts_tree_cursor_goto_parent do; false (without moving) when there is no such node.
bool fast_walk_first_child(FastWalk& walk);
bool fast_walk_next_sibling(FastWalk& walk);
bool fast_walk_parent(FastWalk& walk);

FastWalkNode fast_walk_current(const FastWalk& walk);

// The field of the current node in its parent, as ts_tree_cursor_current_field_id gives it.
TSFieldId fast_walk_field_id(const FastWalk& walk);

}  // namespace velquorin
