// Source roots: folders (such as src/) whose files are imported by their path below the folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/path_trie.hpp"

namespace velquorin {

// The source roots of a run, held in a folder trie so that finding a path's root costs one
// step per component of the path, however many roots there are.
struct SourceRoots {
  SourceRoots() = default;
  // Builds the trie of `roots` (repository-relative folders; the top level itself is no root).
  explicit SourceRoots(std::vector<std::string> roots);

  std::vector<std::string> list;
  PathTrie trie;
};

// The part of `path` below the longest of `roots` that holds it (component by component), or
// `path` itself when no root does. A root holds the files below it, not a file of its own name.
std::string_view path_below_source_root(std::string_view path, const SourceRoots& roots);

}  // namespace velquorin
