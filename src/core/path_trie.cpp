// Building the folder trie.
#include "core/path_trie.hpp"

namespace velquorin {

void add_path(PathTrie& trie, const std::vector<std::string_view>& components,
              std::uint32_t marks) {
  std::uint32_t node = 0;
  for (std::string_view component : components) {
    auto& children = trie.nodes[node].children;
    auto found = children.find(component);
    if (found == children.end()) {
      const auto next = static_cast<std::uint32_t>(trie.nodes.size());
      // The child goes into `children` before nodes grows, since emplace_back may reallocate and
      // leave that reference dangling.
      children.emplace(std::string(component), next);
      trie.nodes.emplace_back();
      node = next;
    } else {
      node = found->second;
    }
  }
  // With no components the marks land on the root, which walk_path never reports.
  trie.nodes[node].marks |= marks;
}

}  // namespace velquorin
