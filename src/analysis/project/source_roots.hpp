// Source roots: the folders whose children are top-level packages, and module names under them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/source_roots.hpp"

namespace velquorin {

// "src" and "lib" at the top of the repository, each when it holds a package folder (one with
// an __init__.py) among `paths` (the head revision's Python files).
std::vector<std::string> default_source_roots(const std::vector<std::string_view>& paths);

// The module name of `path` below the longest of `roots` that holds it, or empty when none does.
std::string module_name_under_roots(std::string_view path, const SourceRoots& roots);

}  // namespace velquorin
