// Streaming builders of body fingerprints: the structural serialization of a function body and
// the text of a class without its nested definitions, written into a string or straight into
// the SipHash state, node by node as a walk reaches them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "python/node_kinds.hpp"
#include "python/symbols/siphash.hpp"
#include "python/symbols/tree_walk.hpp"
#include "python/text_fast.hpp"

namespace velquorin {

// Collects the fingerprint bytes as a string.
struct StringSink {
  std::string out;
  void put(char c) { out += c; }
  void append(std::string_view bytes) { out.append(bytes); }
  void append_kind(const KindInfo& kind) { out.append(kind.name); }
};

// Feeds the fingerprint bytes to SipHash-1-3 (zero key) through a buffer; finish() adds the 0xFF
// terminator and gives the 16 hex digits that fingerprint_hash gives for the same bytes.
struct HashSink {
  static constexpr std::size_t kCapacity = 1024;
  static constexpr std::size_t kSlack = kPaddedNameSize;  // room for one overlong fixed copy

  SipHash13 state = siphash13_start(0, 0);
  std::size_t used = 0;
  char buffer[kCapacity + kSlack];

  void put(char c) {
    if (used == kCapacity) flush();
    buffer[used++] = c;
  }
  void append(std::string_view bytes) {
    const std::size_t n = bytes.size();
    if (n <= 16 && used + 16 <= kCapacity) {
      copy_short(buffer + used, bytes.data(), n);
      used += n;
      return;
    }
    if (n > kCapacity - used) {
      flush();
      if (n >= kCapacity) {
        siphash13_update(state, bytes);
        return;
      }
    }
    std::memcpy(buffer + used, bytes.data(), n);
    used += n;
  }
  void append_kind(const KindInfo& kind) {
    if (kind.padded_name == nullptr) {
      append(kind.name);
      return;
    }
    if (used + kPaddedNameSize > kCapacity + kSlack) flush();
    std::memcpy(buffer + used, kind.padded_name, kPaddedNameSize);
    used += kind.name.size();
    if (used > kCapacity) flush();
  }
  void flush() {
    siphash13_update(state, std::string_view(buffer, used));
    used = 0;
  }
  void reset() {
    state = siphash13_start(0, 0);
    used = 0;
  }
  std::string finish();

 private:
  // Copies 0 to 16 bytes with fixed-size moves.
  static void copy_short(char* to, const char* from, std::size_t n) {
    if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }
};

// Writes kind(child,child,...) for inner nodes and kind:text for leaves (kind alone when the
// trimmed text is empty), dropping comments; an inner node whose children are all comments is
// written as a leaf. enter() is called for each node in document pre-order and says whether to
// walk the node's children; leave() follows the children of every node entered with true.
template <typename Sink>
struct StructureWriter {
  Sink& sink;
  std::string_view source;
  std::vector<std::uint32_t> written;  // per open inner node: children that wrote something

  bool enter(const TSNode& node, const KindInfo& kind, bool has_children) {
    if (kind.flags & kKindComment) return false;
    if (!written.empty()) sink.put(written.back()++ == 0 ? '(' : ',');
    sink.append_kind(kind);
    if (!has_children) {
      write_leaf_text(node);
      return false;
    }
    written.push_back(0);
    return true;
  }

  // `node_of()` gives the node being left; it is only needed for a node with only comments below.
  template <typename NodeOf>
  void leave(NodeOf&& node_of) {
    std::uint32_t count = written.back();
    written.pop_back();
    if (count > 0) {
      sink.put(')');
    } else {
      write_leaf_text(node_of());
    }
  }

  void write_leaf_text(const TSNode& node) {
    std::string_view text = trim_fast(node_text(source, node));
    if (!text.empty()) {
      sink.put(':');
      sink.append(text);
    }
  }
};

// Finds the byte ranges of the definitions nested in one class: named descendants of kind
// "function_definition" or "class_definition", and "decorated_definition" nodes with such a
// definition among their named descendants, without looking inside a removed node. enter() is
// called for every named descendant of the class in pre-order (never for the class node itself)
// and returns a role that leave() takes back after the node's subtree.
struct NestedDefinitionScan {
  enum Mode : std::uint8_t { scanning, in_removed, in_decorated };
  enum Role : std::uint8_t { none = 0, removed_root = 1, decorated_root = 2 };

  Mode mode = scanning;
  bool found = false;  // a definition lies below the decorated node being looked at
  std::uint32_t decorated_start = 0;
  std::uint32_t decorated_end = 0;

  Role enter(const TSNode& node, const KindInfo& kind,
             std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) {
    if (mode == in_removed) return none;
    const bool definition = kind.flags & (kKindFunctionDefinition | kKindClassDefinition);
    if (mode == in_decorated) {
      if (definition) found = true;
      return none;
    }
    if (definition) {
      ranges.emplace_back(ts_node_start_byte(node), ts_node_end_byte(node));
      mode = in_removed;
      return removed_root;
    }
    if (kind.flags & kKindDecoratedDefinition) {
      mode = in_decorated;
      found = false;
      decorated_start = ts_node_start_byte(node);
      decorated_end = ts_node_end_byte(node);
      return decorated_root;
    }
    return none;
  }

  void leave(Role role, std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) {
    if (role == none) return;
    if (role == decorated_root && found) ranges.emplace_back(decorated_start, decorated_end);
    mode = scanning;
  }
};

// The class text from `start` to `end` with the `ranges` (sorted by start) cut out.
template <typename Sink>
void write_class_text(Sink& sink, std::string_view source, std::uint32_t class_start,
                      std::uint32_t class_end,
                      const std::pair<std::uint32_t, std::uint32_t>* ranges,
                      std::size_t range_count) {
  std::size_t start = std::min<std::size_t>(class_start, source.size());
  std::size_t end = std::min<std::size_t>(class_end, source.size());
  std::size_t reached = start;
  for (std::size_t i = 0; i < range_count; ++i) {
    const auto& [from, to] = ranges[i];
    std::size_t gap_end = std::min<std::size_t>(from, end);
    if (gap_end > reached) sink.append(source.substr(reached, gap_end - reached));
    reached = std::max<std::size_t>(reached, to);
  }
  if (end > reached) sink.append(source.substr(reached, end - reached));
}

// Sorts a class's ranges by start, keeping the order of equal starts; ranges found in pre-order
// are sorted already.
inline void sort_ranges(std::pair<std::uint32_t, std::uint32_t>* begin,
                        std::pair<std::uint32_t, std::uint32_t>* end) {
  auto by_start = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(begin, end, by_start)) std::stable_sort(begin, end, by_start);
}

}  // namespace velquorin
