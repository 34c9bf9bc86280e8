// Depth-first walks over a tree-sitter subtree driven by a tree cursor, so that trees of any
// depth are walked without one call-stack frame per level.
#pragma once

#include <string_view>

#include <tree_sitter/api.h>

namespace velquorin {

// Visits `root` and its descendants in document pre-order. `visitor.enter(node)` is called for
// every node reached and returns whether to walk that node's children (named and anonymous, in
// order); `visitor.leave(node)` is called after the children of every node whose `enter`
// returned true. The visitor keeps whatever per-level state it needs on its own stack.
template <typename Visitor>
void walk_tree(TSNode root, Visitor& visitor) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  std::size_t level = 0;
  bool descend = visitor.enter(root);
  for (;;) {
    if (descend) {
      if (ts_tree_cursor_goto_first_child(&cursor)) {
        ++level;
        descend = visitor.enter(ts_tree_cursor_current_node(&cursor));
        continue;
      }
      visitor.leave(ts_tree_cursor_current_node(&cursor));
    }
    // Move on to the next sibling, leaving finished parents on the way up.
    for (;;) {
      if (level == 0) {
        ts_tree_cursor_delete(&cursor);
        return;
      }
      if (ts_tree_cursor_goto_next_sibling(&cursor)) {
        descend = visitor.enter(ts_tree_cursor_current_node(&cursor));
        break;
      }
      ts_tree_cursor_goto_parent(&cursor);
      --level;
      visitor.leave(ts_tree_cursor_current_node(&cursor));
    }
  }
}

inline std::string_view node_kind(TSNode node) {
  return ts_node_type(node);
}

// The source bytes that `node` spans.
inline std::string_view node_text(std::string_view source, TSNode node) {
  std::size_t start = ts_node_start_byte(node);
  std::size_t end = ts_node_end_byte(node);
  if (start > source.size()) start = source.size();
  if (end > source.size()) end = source.size();
  if (end < start) end = start;
  return source.substr(start, end - start);
}

}  // namespace velquorin
