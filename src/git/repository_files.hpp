// Lists the Python files of a revision or of the working tree, and reads one file version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "git/excluded_paths.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

// One Python source of a listing.
struct ListedFile {
  // The path's bytes as git stores them: what git and the file system are given. Shown with
  // invalid UTF-8 replaced.
  std::string path;
  // For a revision's tree: the blob's object id and its mode (100644 or 100755).
  std::optional<std::string> oid;
  std::optional<std::string> mode;

  bool operator==(const ListedFile&) const = default;
};

bool is_python_path(std::string_view path);

// The Python sources of the output of `git ls-tree -r -z`: regular-file blobs (symbolic links,
// submodules and other entries are left out) whose path passes is_python_path, in output
// order. An entry that is not "MODE TYPE OID<TAB>PATH" is an error.
Result<std::vector<ListedFile>> parse_tree_listing(std::string_view output);

// The Python sources of a revision, or of the working tree for ":worktree" (tracked and
// untracked, not ignored, regular files only, each path once), without the paths `excluded`
// matches (by their shown form, invalid UTF-8 replaced, as changed files are matched).
Result<std::vector<ListedFile>> list_python_files(const GitRunner& runner,
                                                  const std::string& revision,
                                                  const ExcludeSet* excluded = nullptr);

// The file's text, nothing when it is absent at the revision (in the working tree: also when
// it is a symbolic link or not a regular file), or an error. `path` is the raw path.
Result<std::optional<std::string>> read_file_version(const GitRunner& runner,
                                                     const std::string& revision,
                                                     const std::string& path);

}  // namespace velquorin
