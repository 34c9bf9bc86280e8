// A trie of folder paths by component, so that finding which listed folders hold a path costs
// one step per component of the path, however many folders are listed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/paths.hpp"

namespace velquorin {

// Hashes strings and string views alike, so a view looks up a string key without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

struct PathTrie {
  struct Node {
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> children;
    // What the paths ending here were added with, OR-ed; zero for an inner node only.
    std::uint32_t marks = 0;
  };
  std::vector<Node> nodes = std::vector<Node>(1);
};

// Adds the path made of `components` with `marks` (OR-ed into what it has).
void add_path(PathTrie& trie, const std::vector<std::string_view>& components, std::uint32_t marks);

// Calls `visit(marks, end, last)` for each path of the trie that is a leading run of the
// components of `path` (split at "/"), shortest first: `end` is where that run ends in `path`
// and `last` whether it is the whole of `path`. A `visit` returning true stops the walk.
template <typename Visit>
void walk_path(const PathTrie& trie, std::string_view path, Visit visit) {
  std::uint32_t node = 0;
  std::size_t pos = 0;
  for (std::string_view c = next_component(path, pos); !c.empty(); c = next_component(path, pos)) {
    const auto& children = trie.nodes[node].children;
    const auto found = children.find(c);
    if (found == children.end()) return;
    node = found->second;
    const std::uint32_t marks = trie.nodes[node].marks;
    if (marks != 0 && visit(marks, pos, path.find_first_not_of('/', pos) == std::string_view::npos))
      return;
  }
}

}  // namespace velquorin
