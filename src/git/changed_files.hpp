// The list of files that differ between base and head (or the working tree).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "git/excluded_paths.hpp"
#include "git/file_change.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

// Parses the output of `git diff --name-status -z`: each record is a status followed by one
// path, or by two (old, new) for a status starting with R or C. Paths are kept with invalid
// UTF-8 replaced. The first unsupported or incomplete record is the error.
Result<std::vector<FileChange>> parse_name_status(std::string_view output);

// The changed files between `base` and `head`; with `head` ":worktree", the diff of `base`
// against the working tree followed by the untracked files that are not ignored. Paths that
// `excluded` matches are not listed (see without_excluded).
Result<std::vector<FileChange>> list_changed_files(const GitRunner& runner, const std::string& base,
                                                   const std::string& head,
                                                   const ExcludeSet* excluded = nullptr);

// `changes` without the excluded paths; a rename with one side excluded becomes the addition
// or deletion of the other side.
std::vector<FileChange> without_excluded(std::vector<FileChange> changes,
                                         const ExcludeSet& excluded);

}  // namespace velquorin
