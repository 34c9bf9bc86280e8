// A private copy of a repository's index, so that a working-tree diff, which refreshes and
// rewrites the index it reads, leaves the repository's own index alone.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"

namespace velquorin {

// A temporary folder holding the copy; the folder and whatever git left in it (the rewritten
// index, a lock file) are removed when the record goes, on every path out of a run, and also
// when SIGINT, SIGTERM or SIGHUP ends the process meanwhile.
class PrivateIndex {
 public:
  PrivateIndex(std::string folder, std::string index_path);
  PrivateIndex(PrivateIndex&& other) noexcept;
  PrivateIndex& operator=(PrivateIndex&&) = delete;
  PrivateIndex(const PrivateIndex&) = delete;
  PrivateIndex& operator=(const PrivateIndex&) = delete;
  ~PrivateIndex();

  // The file to hand to git as GIT_INDEX_FILE; it does not exist when the repository has no
  // index yet, which git reads as the empty index it stands for.
  const std::string& index_path() const { return index_path_; }

 private:
  std::string folder_;
  std::string index_path_;
  int signal_slot_ = -1;
};

// The git directory that git, started in `work_dir`, would use: the nearest `.git` folder or
// `.git` file ("gitdir: ...") walking up, or a folder that is itself a git directory; nothing
// when there is none (git then reports that itself).
std::optional<std::string> find_git_dir(const std::string& work_dir);

// Copies the index of the repository around `work_dir` into a new temporary folder, bytes and
// modification time unchanged (git's "racily clean" test reads the time). Nothing when no git
// directory is found; an error when the index exists but cannot be copied.
Result<std::optional<PrivateIndex>> copy_repository_index(const std::string& work_dir);

}  // namespace velquorin
