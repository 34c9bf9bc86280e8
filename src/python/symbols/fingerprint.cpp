// Body fingerprints of symbols as strings, for one body or class at a time, and the SipHash-1-3
// hash that is stored as a symbol's body_hash.
#include "python/symbols/fingerprint.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "python/symbols/extract_symbols.hpp"
#include "python/symbols/fingerprint_writer.hpp"
#include "python/symbols/siphash.hpp"
#include "python/symbols/tree_walk.hpp"

namespace velquorin {

namespace {

// `scratch` is passed through to node_kinds_for, so callers keep it alive for as long as they use
// the returned reference.
const NodeKinds& kinds_of(TSNode node, NodeKinds& scratch) {
  return node_kinds_for(ts_tree_language(node.tree), scratch);
}

// Adapts StructureWriter to walk_tree. The writer's answer in enter decides whether the walk
// descends, and it is given the node's kind info and whether the node has children.
template <typename Sink>
struct StructureVisitor {
  const NodeKinds& kinds;
  StructureWriter<Sink> writer;

  bool enter(TSNode node) {
    return writer.enter(node, kinds.info(ts_node_symbol(node)), ts_node_child_count(node) > 0);
  }
  void leave(TSNode node) {
    writer.leave([node] { return node; });
  }
};

// `roles` is a stack parallel to scan.enter calls, so each leave hands back the role of its own
// node. The class node itself is entered without a role and left without a pop.
struct ClassRangesVisitor {
  const NodeKinds& kinds;
  TSNode class_node;
  NestedDefinitionScan scan;
  std::vector<NestedDefinitionScan::Role> roles;  // per entered node below the class
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;

  bool enter(TSNode node) {
    if (ts_node_eq(node, class_node)) return true;
    // Unnamed nodes are not descended and get no role.
    if (!ts_node_is_named(node)) return false;
    roles.push_back(scan.enter(node, kinds.info(ts_node_symbol(node)), ranges));
    return true;
  }
  void leave(TSNode node) {
    if (ts_node_eq(node, class_node)) return;
    scan.leave(roles.back(), ranges);
    roles.pop_back();
  }
};

}  // namespace

std::string structural_fingerprint(std::string_view source, TSNode node) {
  NodeKinds scratch;
  StringSink sink;
  StructureVisitor<StringSink> visitor{kinds_of(node, scratch), {sink, source, {}}};
  walk_tree(node, visitor);
  return std::move(sink.out);
}

// The nested-definition ranges are sorted before being handed to write_class_text with the class's
// byte span.
std::string class_fingerprint(std::string_view source, TSNode class_node) {
  NodeKinds scratch;
  ClassRangesVisitor visitor{kinds_of(class_node, scratch), class_node, {}, {}, {}};
  walk_tree(class_node, visitor);
  sort_ranges(visitor.ranges.data(), visitor.ranges.data() + visitor.ranges.size());
  StringSink sink;
  write_class_text(sink, source, ts_node_start_byte(class_node), ts_node_end_byte(class_node),
                   visitor.ranges.data(), visitor.ranges.size());
  return std::move(sink.out);
}

// Buffered text is flushed before the trailing byte is hashed. The 64-bit result is written most
// significant digit first and zero-padded; for example, 0x1f gives "000000000000001f".
std::string HashSink::finish() {
  flush();
  siphash13_update(state, std::string_view("\xff", 1));
  std::uint64_t hash = siphash13_finish(state);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i) {
    hex[i] = kDigits[hash & 0xf];
    hash >>= 4;
  }
  return hex;
}

std::string fingerprint_hash(std::string_view text) {
  HashSink sink;
  sink.append(text);
  return sink.finish();
}

}  // namespace velquorin
