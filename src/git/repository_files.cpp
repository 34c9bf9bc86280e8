// Lists the Python files of a revision (through git) or of the working tree.
#include "git/repository_files.hpp"

#include <algorithm>
#include <set>

#include "core/paths.hpp"
#include "core/shown_path.hpp"
#include "core/text.hpp"
#include "git/worktree_file.hpp"
#include "git/worktree_revision.hpp"

namespace velquorin {

// The last path component must hold a dot that is not its first byte, with "py" after the last
// dot: "src/app.py" passes, while ".py", "app.pyc" and "app." do not.
bool is_python_path(std::string_view path) {
  const std::string_view name = last_component(path);
  if (name.empty() || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "py";
}

namespace {

// Checks that every byte lies in '0' through `highest`, and rejects empty text; with '7' it
// accepts an octal mode.
bool all_of_digits(std::string_view text, char highest) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > highest) return false;
  }
  return true;
}

// Accepts lowercase hexadecimal of any nonzero length, so object ids of either hash length pass.
bool is_object_id(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A regular file's mode (100644, 100755, or an old 100664): file type 10 of the six octal
// digits; symbolic links are 120000, submodules 160000.
bool is_regular_mode(std::string_view mode) {
  return mode.size() == 6 && starts_with(mode, "10");
}

}  // namespace

Result<std::vector<ListedFile>> parse_tree_listing(std::string_view output) {
  std::vector<ListedFile> files;
  for (std::string_view entry : split_nul_fields(output)) {
    // "MODE TYPE OID<TAB>PATH"
    const std::size_t tab = entry.find('\t');
    const std::string_view header = entry.substr(0, tab);
    const std::size_t first = header.find(' ');
    // With no first space, `second` stays npos, and the check below rejects the entry before
    // `first` is used.
    const std::size_t second =
        first == std::string_view::npos ? first : header.find(' ', first + 1);
    // Rejects a missing tab, fewer than two spaces, an empty or non-octal mode, an empty type
    // ("100644  blob", with adjacent spaces) and an empty or non-hex object id.
    if (tab == std::string_view::npos || second == std::string_view::npos ||
        !all_of_digits(header.substr(0, first), '7') || first == second - 1 ||
        !is_object_id(header.substr(second + 1))) {
      // The header and the path each with control characters escaped, the tab between kept.
      std::string shown = shown_path(decode_utf8_lossy(entry.substr(0, tab)));
      if (tab != std::string_view::npos) {
        shown += '\t';
        shown += shown_path(decode_utf8_lossy(entry.substr(tab + 1)));
      }
      return Error{"unsupported git ls-tree entry: " + shown, {}};
    }
    const std::string_view mode = header.substr(0, first);
    const std::string_view type = header.substr(first + 1, second - first - 1);
    const std::string_view path = entry.substr(tab + 1);
    // Entries that parse but are not regular Python blobs are skipped rather than reported: a link
    // "120000 blob ... x.py" or a submodule "160000 commit ..." simply drops out.
    if (type != "blob" || !is_regular_mode(mode) || !is_python_path(path)) continue;
    files.push_back(
        ListedFile{std::string(path), std::string(header.substr(second + 1)), std::string(mode)});
  }
  return files;
}

Result<std::vector<ListedFile>> list_python_files(const GitRunner& runner,
                                                  const std::string& revision,
                                                  const ExcludeSet* excluded) {
  if (revision != kWorktree) {
    Result<std::string> listing = run_git_bytes(runner, {"ls-tree", "-r", "-z", revision});
    if (!listing) return std::move(listing).error();
    Result<std::vector<ListedFile>> files = parse_tree_listing(*listing);
    // Exclusion runs only after the whole listing has parsed, so a malformed entry is an error
    // even when its path would be excluded.
    if (!files || excluded == nullptr) return files;
    std::erase_if(*files,
                  [&](const ListedFile& file) { return is_excluded(*excluded, file.path); });
    return files;
  }

  Result<std::string> listing =
      run_git_bytes(runner, {"ls-files", "--cached", "--others", "--exclude-standard", "-z"});
  if (!listing) return std::move(listing).error();
  std::vector<ListedFile> files;
  // During a merge conflict an unmerged path is printed once per index stage; it is one file.
  std::set<std::string_view, PathLess> listed;
  for (std::string_view path : split_nul_fields(*listing)) {
    // The duplicate test comes before the disk probe, so each later stage of a conflicted path
    // costs no lstat.
    if (!is_python_path(path) || listed.count(path) != 0) continue;
    if (excluded != nullptr && is_excluded(*excluded, path)) continue;
    // A failure to examine the path ends the whole listing with an error; a deleted, linked or
    // non-regular path is only skipped.
    Result<bool> regular = is_worktree_file(runner.repo, path);
    if (!regular) return std::move(regular).error();
    if (!*regular) continue;
    // Only an accepted path is recorded, so a rejected path seen again is probed again.
    listed.insert(path);
    files.push_back(ListedFile{std::string(path), std::nullopt, std::nullopt});
  }
  return files;
}

}  // namespace velquorin
