// Sorting patterns into name sets, byte tries and a folder trie, and matching a path against
// all of them.
#include "git/excluded_paths.hpp"

#include <optional>

#include "core/paths.hpp"

namespace velquorin {

namespace {

void add_text(ByteTrie& trie, std::string_view text, bool reversed, std::uint32_t marks) {
  std::uint32_t node = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(reversed ? text[text.size() - 1 - i] : text[i]);
    const std::uint64_t key = (std::uint64_t{node} << 8) | byte;
    auto found = trie.children.find(key);
    if (found == trie.children.end()) {
      const auto next = static_cast<std::uint32_t>(trie.marks.size());
      trie.children.emplace(key, next);
      trie.marks.push_back(0);
      node = next;
    } else {
      node = found->second;
    }
  }
  trie.marks[node] |= marks;
}

// Whether a text of the trie with one of `wanted` marks begins (or, reversed, ends) `name`.
bool starts_with_any(const ByteTrie& trie, std::string_view name, bool reversed,
                     std::uint32_t wanted) {
  std::uint32_t node = 0;
  if (trie.marks[0] & wanted) return true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(reversed ? name[name.size() - 1 - i] : name[i]);
    auto found = trie.children.find((std::uint64_t{node} << 8) | byte);
    if (found == trie.children.end()) return false;
    node = found->second;
    if (trie.marks[node] & wanted) return true;
  }
  return false;
}

bool is_kind(const GlobToken& token, GlobToken::Kind kind) {
  return token.kind == kind;
}

bool is_star(const GlobToken& token) {
  return is_kind(token, GlobToken::Kind::star) || is_kind(token, GlobToken::Kind::any_run);
}

// The bytes of tokens[from, to) when they are all plain bytes.
std::optional<std::string> literal(const Glob& glob, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (!is_kind(glob.tokens[i], GlobToken::Kind::byte)) return std::nullopt;
    out += static_cast<char>(glob.tokens[i].byte);
  }
  return out;
}

// Files the name matches when it is a path's last component, else folders.
bool matches_name(const ExcludeSet& set, std::string_view name, bool last) {
  const std::uint32_t wanted = last ? kMatchesFiles : kMatchesFiles | kMatchesFolders;
  if (set.names.find(name) != set.names.end()) return true;
  if (!last && set.folder_names.find(name) != set.folder_names.end()) return true;
  if (starts_with_any(set.suffixes, name, true, wanted)) return true;
  if (starts_with_any(set.prefixes, name, false, wanted)) return true;
  for (const GlobPattern& pattern : set.globs)
    if (!pattern.anchored && (!last || !pattern.folders_only) && glob_matches(pattern.glob, name))
      return true;
  return false;
}

}  // namespace

ExcludeSet compile_excludes(const std::vector<std::string>& patterns) {
  ExcludeSet set;
  for (const std::string& text : patterns) {
    std::string_view pattern = text;
    const std::size_t first = pattern.find_first_not_of('/');
    // A pattern of slashes only is refused by the settings; should one come, it matches nothing.
    if (first == std::string_view::npos) continue;
    const std::size_t last = pattern.find_last_not_of('/');
    const bool folders_only = last + 1 < pattern.size();
    const bool leading_slash = first > 0;
    pattern = pattern.substr(first, last + 1 - first);
    const bool anchored = leading_slash || pattern.find('/') != std::string_view::npos;
    const std::uint32_t marks = folders_only ? kMatchesFolders : kMatchesFiles;
    set.empty = false;

    Glob glob = compile_glob(pattern);
    if (glob.matches_nothing) continue;
    const std::size_t size = glob.tokens.size();
    if (anchored) {
      if (auto bytes = literal(glob, 0, size)) {
        // "a//b" (or a quoted "\\/b") names no path git lists, while the trie would read it as
        // "a/b" (or "b").
        const bool clean =
            bytes->front() != '/' && bytes->back() != '/' && bytes->find("//") == std::string::npos;
        if (clean) add_path(set.folders, path_components(*bytes), marks);
        continue;
      }
      set.globs.push_back(GlobPattern{std::move(glob), true, folders_only});
      continue;
    }
    if (auto bytes = literal(glob, 0, size)) {
      (folders_only ? set.folder_names : set.names).insert(*bytes);
    } else if (size >= 1 && is_star(glob.tokens[0]) && literal(glob, 1, size)) {
      add_text(set.suffixes, *literal(glob, 1, size), true, marks);
    } else if (size >= 1 && is_star(glob.tokens[size - 1]) && literal(glob, 0, size - 1)) {
      add_text(set.prefixes, *literal(glob, 0, size - 1), false, marks);
    } else {
      set.globs.push_back(GlobPattern{std::move(glob), false, folders_only});
    }
  }
  return set;
}

bool is_excluded(const ExcludeSet& set, std::string_view path) {
  if (set.empty) return false;
  bool hit = false;
  walk_path(set.folders, path, [&](std::uint32_t marks, std::size_t, bool last) {
    hit = !last || (marks & kMatchesFiles) != 0;
    return hit;
  });
  if (hit) return true;
  const std::vector<std::string_view> names = path_components(path);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (matches_name(set, names[i], i + 1 == names.size())) return true;
  for (const GlobPattern& pattern : set.globs)
    if (pattern.anchored && glob_matches_path_or_folder(pattern.glob, path, !pattern.folders_only))
      return true;
  return false;
}

}  // namespace velquorin
