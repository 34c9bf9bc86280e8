/*
 * Splits paths at "/" through next_component, which every function here uses, so repeated, leading
 * and trailing slashes never count: "/a//b/" and "a/b" give the same components and compare equal.
 */
#include "core/paths.hpp"

namespace velquorin {

std::string_view next_component(std::string_view path, std::size_t& pos) {
  while (pos < path.size() && path[pos] == '/')
    ++pos;
  std::size_t start = pos;
  while (pos < path.size() && path[pos] != '/')
    ++pos;
  return path.substr(start, pos - start);
}

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  for (std::string_view c = next_component(path, pos); !c.empty(); c = next_component(path, pos))
    out.push_back(c);
  return out;
}

int compare_paths(std::string_view a, std::string_view b) {
  std::size_t pa = 0, pb = 0;
  while (true) {
    std::string_view ca = next_component(a, pa);
    std::string_view cb = next_component(b, pb);
    // Component order differs from plain string order: "a/b" sorts before "a-b" because "a" is a
    // prefix of "a-b", though '-' is below '/'. A path that runs out of components first sorts
    // first.
    if (ca.empty() || cb.empty()) {
      if (ca.empty() && cb.empty()) return 0;
      return ca.empty() ? -1 : 1;
    }
    int c = ca.compare(cb);
    if (c != 0) return c < 0 ? -1 : 1;
  }
}

std::string_view last_component(std::string_view path) {
  auto parts = path_components(path);
  return parts.empty() ? std::string_view{} : parts.back();
}

}  // namespace velquorin
