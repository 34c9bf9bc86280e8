// Reads one file as it is at a revision (through git show) or in the working tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/options.hpp"
#include "core/text.hpp"
#include "git/os_error.hpp"
#include "git/repository_files.hpp"
#include "git/worktree_path.hpp"

namespace velquorin {

namespace {

// The whole file's bytes, or the errno of the failed open or read.
int read_whole_file(const std::string& location, std::string& out) {
  const int fd = ::open(location.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[65536];
  int error = 0;
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  return error;
}

Result<std::optional<std::string>> read_worktree_file(const GitRunner& runner,
                                                      const std::string& path) {
  const std::string location = join_repo_path(runner.repo, path);
  struct stat info;
  if (::stat(location.c_str(), &info) != 0) return std::optional<std::string>();

  const std::string context = "failed to read working tree file " + location;
  std::string bytes;
  if (int e = read_whole_file(location, bytes); e != 0) return Error::wrap(context, os_error(e));
  if (!is_valid_utf8(bytes))
    return Error::wrap(context, Error{"stream did not contain valid UTF-8", {}});
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

Result<std::optional<std::string>> read_file_version(const GitRunner& runner,
                                                     const std::string& revision,
                                                     const std::string& path) {
  if (revision == kWorktree) return read_worktree_file(runner, path);

  const std::string object = revision + ":" + path;
  GitOutcome outcome = run_git_raw(runner, {"show", object});
  if (auto* start = std::get_if<GitStartFailure>(&outcome))
    return Error::wrap("failed to run git show " + object, start->os_error);
  if (auto* failed = std::get_if<GitCommandFailure>(&outcome)) {
    const std::string text = decode_utf8_lossy(failed->stderr_bytes);
    // git's way of saying the path is not part of that revision.
    if (text.find("exists on disk, but not in") != std::string::npos)
      return std::optional<std::string>();
    return Error{"git show " + object + " failed: " + std::string(trim_ws(text)), {}};
  }
  return std::optional<std::string>(decode_utf8_lossy(std::get<GitSuccess>(outcome).stdout_bytes));
}

}  // namespace velquorin
