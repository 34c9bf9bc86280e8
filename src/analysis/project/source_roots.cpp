// Finding the default source roots and naming modules below a root.
#include "analysis/project/source_roots.hpp"

#include "analysis/impact.hpp"
#include "core/paths.hpp"

namespace velquorin {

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

std::string module_name_under_roots(std::string_view path, const std::vector<std::string>& roots) {
  const std::vector<std::string_view> parts = path_components(path);
  for (const std::string& root : roots) {
    const std::vector<std::string_view> root_parts = path_components(root);
    if (root_parts.empty() || root_parts.size() >= parts.size()) continue;
    bool inside = true;
    for (std::size_t i = 0; i < root_parts.size() && inside; ++i)
      inside = root_parts[i] == parts[i];
    if (!inside) continue;
    std::string rest;
    for (std::size_t i = root_parts.size(); i < parts.size(); ++i) {
      if (!rest.empty()) rest += '/';
      rest += parts[i];
    }
    return module_name(rest);
  }
  return {};
}

}  // namespace velquorin
