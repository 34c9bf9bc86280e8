// Finding the source root of a path and the path below it.
#include "analysis/source_roots.hpp"

#include "core/paths.hpp"

namespace velquorin {

SourceRoots::SourceRoots(std::vector<std::string> roots) : list(std::move(roots)) {
  for (const std::string& root : list) {
    const std::vector<std::string_view> components = path_components(root);
    if (!components.empty()) add_path(trie, components, 1);
  }
}

std::string_view path_below_source_root(std::string_view path, const SourceRoots& roots) {
  std::size_t below = 0;
  walk_path(roots.trie, path, [&](std::uint32_t, std::size_t end, bool last) {
    if (!last) below = end;
    return false;
  });
  if (below == 0) return path;
  return path.substr(path.find_first_not_of('/', below));
}

}  // namespace velquorin
