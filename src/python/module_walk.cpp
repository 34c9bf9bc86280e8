// The module walk: one tree cursor over every node that a collector needs. Named nodes below no
// anonymous node go to both collectors; the children of an anonymous node are only walked while a
// function body is being serialized, and nothing below it is a definition, counter or reference.
#include "python/module_walk.hpp"

#include <cstdint>
#include <vector>

#include "python/fast_walk.hpp"

namespace velquorin {

namespace {

struct Frame {
  std::uint16_t symbol_roles = 0;
  bool anonymous = false;  // entered although not part of the named walk
  bool call = false;       // a call whose reference record waits for the node's leave
};

struct Walk {
  const NodeKinds& kinds;
  SymbolCollector* symbols;
  ReferenceCollector* references;
  FastWalk cursor;
  std::vector<Frame> frames;  // nodes on the current path whose children are being walked
  std::uint32_t anonymous_depth = 0;

  // Handles a node; true when its children are to be walked (its frame is then pushed).
  bool enter(const FastWalkNode& current) {
    const TSNode& node = current.node;
    const TSSymbol symbol = current.symbol;
    const KindInfo& kind = kinds.info(symbol);
    const bool named_walk = anonymous_depth == 0 && (kind.flags & kKindNamed);
    const bool has_children = current.has_children;
    Frame frame;
    if (references != nullptr) {
      const auto depth = static_cast<std::uint32_t>(frames.size());
      if (references->wants_field(depth))
        references->child(node, symbol, fast_walk_field_id(cursor));
      if (named_walk && (kind.flags & kKindReferenceSite))
        frame.call = references->visit(node, symbol, depth);
    }
    bool serialize_children = false;
    if (symbols != nullptr)
      frame.symbol_roles = symbols->enter(node, kind, named_walk, has_children, serialize_children);
    if (!has_children || !(named_walk || serialize_children)) {
      if (frame.symbol_roles != 0) symbols->leave(frame.symbol_roles, [node] { return node; });
      if (frame.call) references->leave_call();
      return false;
    }
    if (!named_walk) {
      frame.anonymous = true;
      ++anonymous_depth;
    }
    frames.push_back(frame);
    return true;
  }

  // Finishes the node under the cursor, whose frame is the last one.
  void leave() {
    Frame frame = frames.back();
    frames.pop_back();
    if (frame.anonymous) --anonymous_depth;
    if (frame.symbol_roles != 0)
      symbols->leave(frame.symbol_roles, [this] { return fast_walk_current(cursor).node; });
    if (frame.call) references->leave_call();
  }

  void run() {
    if (!enter(fast_walk_current(cursor))) return;
    bool descend = true;
    for (;;) {
      if (descend) {
        if (fast_walk_first_child(cursor)) {
          descend = enter(fast_walk_current(cursor));
          continue;
        }
        leave();
        if (frames.empty()) return;
      }
      // Move on to the next sibling, finishing parents on the way up.
      for (;;) {
        if (fast_walk_next_sibling(cursor)) {
          descend = enter(fast_walk_current(cursor));
          break;
        }
        fast_walk_parent(cursor);
        leave();
        if (frames.empty()) return;
      }
    }
  }
};

}  // namespace

void walk_module(const ParsedModule& module, const NodeKinds& kinds, SymbolCollector* symbols,
                 ReferenceCollector* references) {
  if (!module.tree) return;
  Walk walk{kinds, symbols, references, {}, {}, 0};
  fast_walk_reset(walk.cursor, module.root());
  walk.cursor.path.reserve(64);
  walk.frames.reserve(64);
  walk.run();
}

}  // namespace velquorin
