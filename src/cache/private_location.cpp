// Ownership and mode checks of the cache's folder and database. The folder is checked first:
// once it is the user's own and closed to others, nobody else can plant or swap anything in
// it, so checking by path is not racy.
#include "cache/private_location.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquorin {

namespace {

bool is_private(const struct stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `directory` without trailing slashes, which would make a symbolic link count as its target.
std::string without_trailing_slashes(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/')
    directory.pop_back();
  return directory;
}

bool make_folders(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  const auto slash = directory.find_last_not_of('/', directory.rfind('/'));
  if (directory.rfind('/') == std::string::npos || slash == std::string::npos) return false;
  if (!make_folders(directory.substr(0, slash + 1))) return false;
  return ::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

bool prepare_private_folder(const std::string& directory) {
  const std::string folder = without_trailing_slashes(directory);
  if (folder.empty()) return false;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    if (errno != ENOENT || !make_folders(folder) || ::lstat(folder.c_str(), &status) != 0) {
      return false;
    }
  }
  return S_ISDIR(status.st_mode) && is_private(status);
}

bool prepare_private_file(const std::string& path) {
  // O_NOFOLLOW: a symbolic link, even a dangling one, fails with ELOOP instead of being
  // followed (and its target created). Read-only, so that an existing database on a read-only
  // file system still opens. O_NONBLOCK: a planted pipe cannot stall the run.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat status {};
  const bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && is_private(status);
  ::close(fd);
  return ok;
}

}  // namespace velquorin
