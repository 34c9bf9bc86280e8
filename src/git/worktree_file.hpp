// Examines a working-tree path without following symbolic links: only regular files inside the
// repository are Python sources.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquorin {

// True when the root joined with `path` (its exact bytes) is a regular file reached through
// real directories only; false when nothing is there, or when the path or one of its
// directories is a symbolic link or not what it should be; an error naming the path ("failed
// to read working tree file ...", invalid UTF-8 replaced) when it cannot be examined, such as
// a directory without search permission.
Result<bool> is_worktree_file(const std::string& root, std::string_view path);

// The message context naming a working-tree path: "failed to read working tree file " and the
// root joined with `path`, invalid UTF-8 in `path` replaced.
std::string worktree_file_context(const std::string& root, std::string_view path);

}  // namespace velquorin
