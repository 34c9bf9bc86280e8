// Examines a working-tree path without following symbolic links.
#include "git/worktree_file.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "core/shown_path.hpp"
#include "core/text.hpp"
#include "git/os_error.hpp"
#include "git/worktree_path.hpp"

namespace velquorin {

namespace {

enum class Probe { absent, found, failed };

// One lstat: a missing entry, or a file where a directory was expected, is absence; any other
// failure leaves its errno in `error`.
Probe probe(const std::string& location, struct stat& info, int& error) {
  if (::lstat(location.c_str(), &info) == 0) return Probe::found;
  error = errno;
  return error == ENOENT || error == ENOTDIR ? Probe::absent : Probe::failed;
}

}  // namespace

std::string worktree_file_context(const std::string& root, std::string_view path) {
  return "failed to read working tree file " +
         shown_path(join_repo_path(root, decode_utf8_lossy(path)));
}

Result<bool> is_worktree_file(const std::string& root, std::string_view path) {
  struct stat info;
  int error = 0;
  // Every directory on the way must be a real directory: a symbolic link there leads out of
  // the repository (git itself sees such a path as deleted).
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    if (slash == 0) continue;
    switch (probe(join_repo_path(root, path.substr(0, slash)), info, error)) {
      case Probe::absent:
        return false;
      case Probe::failed:
        return Error::wrap(worktree_file_context(root, path), os_error(error));
      case Probe::found:
        if (!S_ISDIR(info.st_mode)) return false;
    }
  }
  switch (probe(join_repo_path(root, path), info, error)) {
    case Probe::absent:
      return false;
    case Probe::failed:
      return Error::wrap(worktree_file_context(root, path), os_error(error));
    case Probe::found:
      break;
  }
  return S_ISREG(info.st_mode);
}

}  // namespace velquorin
