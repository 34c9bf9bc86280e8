// Path order and path equality: paths compare component by component, each pair bytewise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquorin {

// The component of `path` that starts at or after `pos` (separators skipped), with `pos` moved
// past it; an empty view at the end.
std::string_view next_component(std::string_view path, std::size_t& pos);

// Components of `path` split at "/"; repeated and trailing separators give no empty component.
std::vector<std::string_view> path_components(std::string_view path);

// Three-way comparison by components (negative, zero, positive). Allocates nothing.
int compare_paths(std::string_view a, std::string_view b);

inline bool path_less(std::string_view a, std::string_view b) {
  return compare_paths(a, b) < 0;
}
inline bool paths_equal(std::string_view a, std::string_view b) {
  return compare_paths(a, b) == 0;
}

// Comparator for ordered containers keyed by path.
struct PathLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return path_less(a, b); }
};

// The last component of `path` (empty when there is none).
std::string_view last_component(std::string_view path);

}  // namespace velquorin
