// Working-tree locations: a repository-relative path joined onto the repository root.
#pragma once

#include <string>
#include <string_view>

namespace velquorin {

// The root joined with `path` unchanged (not normalised, not made absolute): "." and
// "src/app.py" give "./src/app.py". An absolute `path` stands on its own.
inline std::string join_repo_path(std::string_view root, std::string_view path) {
  if (root.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  std::string out(root);
  if (out.back() != '/') out += '/';
  out += path;
  return out;
}

}  // namespace velquorin
