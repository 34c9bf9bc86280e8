// Excluded paths: gitignore-style patterns compiled once per run into lookups whose cost per
// path does not grow with the number of literal names, suffixes and folders among them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/path_trie.hpp"
#include "git/wildmatch.hpp"

namespace velquorin {

// Marks of a name or folder pattern: whether it may match the last component of a path (a
// file), or only the folders above it (the pattern ended with "/").
inline constexpr std::uint32_t kMatchesFiles = 1;
inline constexpr std::uint32_t kMatchesFolders = 2;

// A trie of bytes, walked forward or backward over a name.
struct ByteTrie {
  // Child of (node << 8 | byte).
  std::unordered_map<std::uint64_t, std::uint32_t> children;
  // Marks of the texts ending at each node.
  std::vector<std::uint32_t> marks = std::vector<std::uint32_t>(1, 0);
};

// One pattern that none of the lookups covers, matched on its own.
struct GlobPattern {
  Glob glob;
  // Matched against the whole path from the top level, else against each name of it.
  bool anchored = false;
  bool folders_only = false;
};

// The compiled patterns of a run.
struct ExcludeSet {
  // Names without wildcards ("fixtures"), by marks.
  std::unordered_set<std::string, TextHash, std::equal_to<>> names;
  std::unordered_set<std::string, TextHash, std::equal_to<>> folder_names;
  // "*_pb2.py" as the reversed "_pb2.py", and "test_*" as "test_".
  ByteTrie suffixes;
  ByteTrie prefixes;
  // Anchored paths without wildcards ("/build", "tests/fixtures/").
  PathTrie folders;
  std::vector<GlobPattern> globs;
  bool empty = true;
};

// Compiles `patterns` (gitignore forms: a pattern without a "/" other than a trailing one
// matches a name at any depth, a leading "/" or one inside anchors it to the top level, a
// trailing "/" matches folders only, a folder's match covers everything below it; "*", "**",
// "?" and classes as in git's wildmatch).
ExcludeSet compile_excludes(const std::vector<std::string>& patterns);

// Whether `path` (relative to the top level) is one of the patterns' matches or lies below one.
// One pass over the path for the lookups, plus one per pattern left to match on its own.
bool is_excluded(const ExcludeSet& excludes, std::string_view path);

}  // namespace velquorin
