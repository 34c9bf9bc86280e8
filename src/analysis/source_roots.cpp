// Finding the source root of a path and the path below it.
#include "analysis/source_roots.hpp"

#include "core/paths.hpp"

namespace velquorin {

std::string_view path_below_source_root(std::string_view path,
                                        const std::vector<std::string>& roots) {
  if (roots.empty()) return path;
  const std::vector<std::string_view> components = path_components(path);
  std::size_t best = 0;
  for (const std::string& root : roots) {
    const std::vector<std::string_view> root_components = path_components(root);
    const std::size_t depth = root_components.size();
    if (depth <= best || depth >= components.size()) continue;
    bool holds = true;
    for (std::size_t i = 0; i < depth && holds; ++i)
      holds = root_components[i] == components[i];
    if (holds) best = depth;
  }
  if (best == 0) return path;
  return path.substr(static_cast<std::size_t>(components[best].data() - path.data()));
}

}  // namespace velquorin
