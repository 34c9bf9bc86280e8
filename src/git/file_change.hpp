// One changed file between base and head, as git's name-status listing reports it.
#pragma once

#include <optional>
#include <string>

namespace velquorin {

enum class ChangeStatus { added, modified, deleted, renamed };

struct FileChange {
  ChangeStatus status = ChangeStatus::modified;
  // The path git stores, invalid UTF-8 replaced; for a rename, the new path.
  std::string path;
  // Only for renames: the path before the rename.
  std::optional<std::string> old_path;

  bool operator==(const FileChange&) const = default;
};

}  // namespace velquorin
