// Body fingerprints of symbols, built in one pass per body with an explicit stack, and the
// SipHash-1-3 hash that is stored as a symbol's body_hash.
#include "python/symbols/fingerprint.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "python/symbols/extract_symbols.hpp"
#include "python/symbols/siphash.hpp"
#include "python/symbols/tree_walk.hpp"

namespace velquorin {

namespace {

struct StructureWriter {
  std::string_view source;
  std::string out;

  struct Frame {
    std::size_t separator_at;  // where this node's output (with its leading ",") began
    std::size_t content_at;    // where the node's own text began
    std::size_t written = 0;   // children that produced text
  };
  std::vector<Frame> frames;  // inner nodes on the current path

  // Starts a child's output: a "," when a sibling already wrote something.
  std::size_t begin_item() {
    std::size_t at = out.size();
    if (!frames.empty() && frames.back().written > 0) out += ',';
    return at;
  }

  // Keeps the item that began at `separator_at`, or drops it when it wrote nothing.
  void end_item(std::size_t separator_at, std::size_t content_at) {
    if (out.size() == content_at) {
      out.resize(separator_at);
    } else if (!frames.empty()) {
      ++frames.back().written;
    }
  }

  void write_leaf(TSNode node) {
    out += node_kind(node);
    std::string_view text = trim_ws(node_text(source, node));
    if (!text.empty()) {
      out += ':';
      out += text;
    }
  }

  bool enter(TSNode node) {
    std::size_t separator_at = begin_item();
    std::size_t content_at = out.size();
    if (node_kind(node) == "comment") {
      out.resize(separator_at);
      return false;
    }
    if (ts_node_child_count(node) == 0) {
      write_leaf(node);
      end_item(separator_at, content_at);
      return false;
    }
    out += node_kind(node);
    out += '(';
    frames.push_back(Frame{separator_at, content_at});
    return true;
  }

  void leave(TSNode node) {
    Frame frame = frames.back();
    frames.pop_back();
    if (frame.written == 0) {
      // Only comments below: the node counts as a leaf.
      out.resize(frame.content_at);
      write_leaf(node);
    } else {
      out += ')';
    }
    end_item(frame.separator_at, frame.content_at);
  }
};

bool is_definition_kind(std::string_view kind) {
  return kind == "function_definition" || kind == "class_definition";
}

// Finds whether a function or class definition lies anywhere below a node.
struct DefinitionFinder {
  TSNode root;
  bool found = false;

  bool enter(TSNode node) {
    if (found || !ts_node_is_named(node)) return false;
    if (!ts_node_eq(node, root) && is_definition_kind(node_kind(node))) {
      found = true;
      return false;
    }
    return true;
  }
  void leave(TSNode) {}
};

// Collects the byte ranges of the definitions nested in a class.
struct NestedDefinitionRanges {
  TSNode class_node;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;

  bool enter(TSNode node) {
    if (ts_node_eq(node, class_node)) return true;
    if (!ts_node_is_named(node)) return false;
    std::string_view kind = node_kind(node);
    bool removed = is_definition_kind(kind);
    if (kind == "decorated_definition") {
      DefinitionFinder finder{node};
      walk_tree(node, finder);
      removed = finder.found;
      // Without a definition below it, nothing inside could be removed either.
      if (!removed) return false;
    }
    if (removed) {
      ranges.emplace_back(ts_node_start_byte(node), ts_node_end_byte(node));
      return false;
    }
    return true;
  }
  void leave(TSNode) {}
};

}  // namespace

std::string structural_fingerprint(std::string_view source, TSNode node) {
  StructureWriter writer{source, {}, {}};
  walk_tree(node, writer);
  return std::move(writer.out);
}

std::string class_fingerprint(std::string_view source, TSNode class_node) {
  NestedDefinitionRanges nested{class_node, {}};
  walk_tree(class_node, nested);
  std::stable_sort(nested.ranges.begin(), nested.ranges.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t start = std::min<std::size_t>(ts_node_start_byte(class_node), source.size());
  std::size_t end = std::min<std::size_t>(ts_node_end_byte(class_node), source.size());
  std::string out;
  std::size_t reached = start;
  for (const auto& [from, to] : nested.ranges) {
    std::size_t gap_end = std::min<std::size_t>(from, end);
    if (gap_end > reached) out.append(source.substr(reached, gap_end - reached));
    reached = std::max<std::size_t>(reached, to);
  }
  if (end > reached) out.append(source.substr(reached, end - reached));
  return out;
}

std::string fingerprint_hash(std::string_view text) {
  SipHash13 state = siphash13_start(0, 0);
  siphash13_update(state, text);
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

}  // namespace velquorin
