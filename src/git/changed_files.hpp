// The list of files that differ between base and head (or the working tree).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "git/file_change.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

// Parses the output of `git diff --name-status -z`: each record is a status followed by one
// path, or by two (old, new) for a status starting with R or C. Paths are kept with invalid
// UTF-8 replaced. The first unsupported or incomplete record is the error.
Result<std::vector<FileChange>> parse_name_status(std::string_view output);

// The changed files between `base` and `head`; with `head` ":worktree", the diff of `base`
// against the working tree followed by the untracked files that are not ignored. Paths that
// `excluded` (pathspecs of exclude_pathspecs) leaves out are not listed.
Result<std::vector<FileChange>> list_changed_files(const GitRunner& runner, const std::string& base,
                                                   const std::string& head,
                                                   const std::vector<std::string>& excluded = {});

}  // namespace velquorin
