// One changed file between base and head, as git's name-status listing reports it.
#pragma once

#include <optional>
#include <string>

namespace velquorin {

enum class ChangeStatus { added, modified, deleted, renamed };

struct FileChange {
  ChangeStatus status = ChangeStatus::modified;
  // The path's bytes as git stores them (two names that display alike stay two paths); for a
  // rename, the new path.
  std::string path;
  // Only for renames: the path before the rename.
  std::optional<std::string> old_path;

  bool operator==(const FileChange&) const = default;
};

}  // namespace velquorin
