// Source roots: folders (such as src/) whose files are imported by their path below the folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquorin {

// The part of `path` below the longest of `roots` that holds it (component by component), or
// `path` itself when no root does. A root holds the files below it, not a file of its own name.
std::string_view path_below_source_root(std::string_view path,
                                        const std::vector<std::string>& roots);

}  // namespace velquorin
