// A tree cursor over the runtime's subtree records that steps as tree-sitter 0.25.0's own cursor
// does, but keeps each path entry's visibility and alias instead of recomputing them per step.
#include "python/fast_walk.hpp"

// The runtime's internal headers are C; their inline helpers trip C++ warnings that are not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
#include "language.h"
#include "subtree.h"
}
#pragma GCC diagnostic pop

namespace velquorin {

namespace {

// Stops the build if TSSymbol is not 16 bits wide, the width the entries' alias field and the
// alias sequences read below share.
static_assert(sizeof(TSSymbol) == sizeof(std::uint16_t));

// Result of one step: nothing found, a hidden node pushed whose children must be searched in turn,
// or a visible node pushed where the cursor can stop.
enum class Step { none, hidden, visible };

// Turns the opaque pointer kept in an entry back into the runtime's subtree record.
const Subtree& subtree_of(const FastWalkEntry& entry) {
  return *static_cast<const Subtree*>(entry.subtree);
}

// Rebuilds the runtime's Length, which is bytes plus a row and column point, from an entry's start
// so it can be advanced with length_add.
Length position_of(const FastWalkEntry& entry) {
  return Length{entry.byte, TSPoint{entry.row, entry.column}};
}

// Walks the children of one subtree from a given child on, as the cursor's child iterator does.
struct ChildIterator {
  const Subtree* children;
  std::uint32_t child_count;
  // Alias table of the parent's production, indexed by structural child index; when it is null no
  // child gets an alias.
  const TSSymbol* alias_sequence;
  std::uint32_t child_index;
  // Counts only non-extra children, because alias sequences and field maps number children that
  // way.
  std::uint32_t structural_child_index;
  Length position;  // start of the child at child_index

  // A caller starting mid-list must pass the structural index and the start position, after
  // padding, that belong to the child at child_index.
  ChildIterator(const TSLanguage* language, Subtree parent, std::uint32_t child_index,
                std::uint32_t structural_child_index, Length position)
      : children(ts_subtree_children(parent)),
        child_count(parent.ptr->child_count),
        alias_sequence(ts_language_alias_sequence(language, parent.ptr->production_id)),
        child_index(child_index),
        structural_child_index(structural_child_index),
        position(position) {}

  // Fills entry with the child at child_index and advances; false once past the last child.
  // Example: for children a, an extra x and b, the structural indices come out as 0, 1 and 1,
  // since x does not advance the count.
  bool next(FastWalkEntry& entry) {
    if (child_index == child_count) return false;
    const Subtree* child = &children[child_index];
    entry.subtree = child;
    entry.byte = position.bytes;
    entry.row = position.extent.row;
    entry.column = position.extent.column;
    entry.child_index = child_index;
    entry.structural_child_index = structural_child_index;
    entry.alias = 0;
    entry.visible = ts_subtree_visible(*child);
    // Extra children have no slot in the alias sequence, so they keep alias 0 and leave the
    // structural index where it is.
    if (!ts_subtree_extra(*child)) {
      if (alias_sequence != nullptr) {
        entry.alias = alias_sequence[structural_child_index];
        // An alias gives the child a kind name, so even a hidden child counts as visible.
        if (entry.alias != 0) entry.visible = true;
      }
      ++structural_child_index;
    }
    // Moves past this child's size and then the next child's padding, so position is where the
    // next child's content starts, matching the byte field's meaning.
    position = length_add(position, ts_subtree_size(*child));
    ++child_index;
    if (child_index < child_count)
      position = length_add(position, ts_subtree_padding(children[child_index]));
    return true;
  }
};

// Pushes the first child that is visible, or hidden but with visible children; hidden children
// without any are skipped because the cursor could never stop inside them.
Step first_child_step(FastWalk& walk) {
  const FastWalkEntry& last = walk.path.back();
  const Subtree parent = subtree_of(last);
  if (ts_subtree_child_count(parent) == 0) return Step::none;
  ChildIterator children(walk.language, parent, 0, 0, position_of(last));
  FastWalkEntry entry;
  while (children.next(entry)) {
    if (entry.visible) {
      walk.path.push_back(entry);
      return Step::visible;
    }
    // Without this check the walk would enter a hidden subtree that holds no node to stop on.
    if (ts_subtree_visible_child_count(subtree_of(entry)) > 0) {
      walk.path.push_back(entry);
      return Step::hidden;
    }
  }
  return Step::none;
}

// For each level it resumes the parent's children just after the path entry and pushes the first
// usable sibling in place of that entry and everything after it.
Step next_sibling_step(FastWalk& walk) {
  const std::size_t size = walk.path.size();
  // Leaves the current node and then each hidden ancestor until a later sibling turns up; a
  // visible ancestor ends the search, as does the start node.
  for (std::size_t index = size - 1; index > 0; --index) {
    const FastWalkEntry& current = walk.path[index];
    // Below the top of the path a visible entry is a node the cursor already stands under, so
    // siblings beyond it belong to an outer level; index 0, the start node, is never reached.
    if (index + 1 < size && current.visible) break;
    const FastWalkEntry& parent = walk.path[index - 1];
    const Subtree parent_subtree = subtree_of(parent);
    const Subtree current_subtree = subtree_of(current);
    // Recomputes where the next sibling begins, the current end plus the next child's padding, as
    // ChildIterator::next would have left it.
    Length position = length_add(position_of(current), ts_subtree_size(current_subtree));
    const std::uint32_t next_index = current.child_index + 1;
    if (next_index < parent_subtree.ptr->child_count) {
      position =
          length_add(position, ts_subtree_padding(ts_subtree_children(parent_subtree)[next_index]));
    }
    ChildIterator siblings(
        walk.language, parent_subtree, next_index,
        current.structural_child_index + (ts_subtree_extra(current_subtree) ? 0 : 1), position);
    FastWalkEntry entry;
    while (siblings.next(entry)) {
      if (entry.visible || ts_subtree_visible_child_count(subtree_of(entry)) > 0) {
        walk.path.resize(index);
        walk.path.push_back(entry);
        return entry.visible ? Step::visible : Step::hidden;
      }
    }
  }
  return Step::none;
}

}  // namespace

// The path holds just the start node, marked visible, so sibling and parent moves stop at it.
void fast_walk_reset(FastWalk& walk, TSNode node) {
  walk.tree = node.tree;
  walk.language = ts_tree_language(node.tree);
  walk.path.clear();
  FastWalkEntry root;
  root.subtree = node.id;
  root.byte = ts_node_start_byte(node);
  const TSPoint start = ts_node_start_point(node);
  root.row = start.row;
  root.column = start.column;
  // Takes the alias from the node's context slot that fast_walk_current fills from the entry's
  // alias; extras get none.
  root.alias = ts_subtree_extra(subtree_of(root)) ? 0 : static_cast<TSSymbol>(node.context[3]);
  root.visible = true;
  walk.path.push_back(root);
}

bool fast_walk_first_child(FastWalk& walk) {
  for (;;) {
    switch (first_child_step(walk)) {
      case Step::hidden:
        continue;
      case Step::visible:
        return true;
      default:
        return false;
    }
  }
}

bool fast_walk_next_sibling(FastWalk& walk) {
  switch (next_sibling_step(walk)) {
    case Step::hidden:
      // A hidden sibling with visible children was pushed; descending from it reaches the visible
      // node the cursor reports.
      fast_walk_first_child(walk);
      return true;
    case Step::visible:
      return true;
    default:
      return false;
  }
}

// Drops the current node and any hidden entries above it, back to the nearest visible ancestor;
// false when already at the start node.
bool fast_walk_parent(FastWalk& walk) {
  for (std::size_t index = walk.path.size() - 1; index > 0; --index) {
    if (walk.path[index - 1].visible) {
      walk.path.resize(index);
      return true;
    }
  }
  return false;
}

FastWalkNode fast_walk_current(const FastWalk& walk) {
  const FastWalkEntry& entry = walk.path.back();
  const Subtree subtree = subtree_of(entry);
  // An aliased node reports the alias symbol; the public map then makes symbols of the same kind
  // compare equal, and the error symbol lies outside that map so it is kept as is.
  TSSymbol symbol = entry.alias != 0 ? entry.alias : ts_subtree_symbol(subtree);
  // ts_language_public_symbol, which the runtime does not inline.
  if (symbol != ts_builtin_sym_error) symbol = walk.language->public_symbol_map[symbol];
  FastWalkNode out;
  // Packs the context a runtime TSNode carries: start byte, row, column and alias.
  out.node = TSNode{{entry.byte, entry.row, entry.column, entry.alias}, entry.subtree, walk.tree};
  out.symbol = symbol;
  out.has_children = ts_subtree_visible_child_count(subtree) > 0;
  return out;
}

// Looks upward from the current node through hidden ancestors, asking each parent's production
// field map for that entry's structural index; the first non-inherited match wins, and 0 means no
// field.
TSFieldId fast_walk_field_id(const FastWalk& walk) {
  const std::size_t size = walk.path.size();
  for (std::size_t index = size - 1; index > 0; --index) {
    const FastWalkEntry& entry = walk.path[index];
    // A visible ancestor ends the search, as in the sibling step.
    if (index + 1 != size && entry.visible) break;
    // Extras have no structural slot, so no field map entry can name them.
    if (ts_subtree_extra(subtree_of(entry))) break;
    const TSFieldMapEntry* map = nullptr;
    const TSFieldMapEntry* map_end = nullptr;
    ts_language_field_map(walk.language, subtree_of(walk.path[index - 1]).ptr->production_id, &map,
                          &map_end);
    for (; map < map_end; ++map) {
      if (!map->inherited && map->child_index == entry.structural_child_index) return map->field_id;
    }
  }
  return 0;
}

}  // namespace velquorin
