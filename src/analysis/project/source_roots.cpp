// Finding the default source roots and naming modules below a root.
#include "analysis/project/source_roots.hpp"

#include "analysis/impact.hpp"
#include "core/paths.hpp"

namespace velquorin {

// Each root is tried in turn, "src" before "lib", so the result keeps that order. A root counts
// only for a path of exactly three components whose first part is the root and whose last part is
// __init__.py. For example "src/pkg/__init__.py" makes "src" a root, while "src/__init__.py" and
// "src/a/b/__init__.py" do not. The break keeps a root from being added twice.
std::vector<std::string> default_source_roots(const std::vector<std::string_view>& paths) {
  std::vector<std::string> roots;
  for (std::string_view root : {"src", "lib"}) {
    for (std::string_view path : paths) {
      const std::vector<std::string_view> parts = path_components(path);
      if (parts.size() == 3 && parts[0] == root && parts[2] == "__init__.py") {
        roots.emplace_back(root);
        break;
      }
    }
  }
  return roots;
}

// A result as long as `path` itself means no root held it. Otherwise the components below the root
// are rejoined with single slashes before module_name turns them into a name.
std::string module_name_under_roots(std::string_view path, const SourceRoots& roots) {
  const std::string_view below = path_below_source_root(path, roots);
  if (below.size() == path.size()) return {};
  std::string rest;
  for (std::string_view part : path_components(below)) {
    if (!rest.empty()) rest += '/';
    rest += part;
  }
  return module_name(rest);
}

}  // namespace velquorin
