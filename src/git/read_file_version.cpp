// Reads one file as it is at a revision (through git show) or in the working tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/shown_path.hpp"
#include "core/text.hpp"
#include "git/os_error.hpp"
#include "git/repository_files.hpp"
#include "git/worktree_file.hpp"
#include "git/worktree_path.hpp"
#include "git/worktree_revision.hpp"

namespace velquorin {

namespace {

// Appends everything `fd` holds to `out`; the errno of a failed read, or 0.
int read_all(int fd, std::string& out) {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

Result<std::optional<std::string>> read_worktree_file(const GitRunner& runner,
                                                      const std::string& path) {
  Result<bool> regular = is_worktree_file(runner.repo, path);
  if (!regular) return std::move(regular).error();
  if (!*regular) return std::optional<std::string>();

  const std::string context = worktree_file_context(runner.repo, path);
  // Not following a link and not waiting on a pipe, should the path have changed meanwhile.
  const int fd = ::open(join_repo_path(runner.repo, path).c_str(),
                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR || e == ELOOP) return std::optional<std::string>();
    return Error::wrap(context, os_error(e));
  }
  struct stat info;
  std::string bytes;
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  const bool is_regular = error == 0 && S_ISREG(info.st_mode);
  if (is_regular) error = read_all(fd, bytes);
  ::close(fd);
  if (error != 0) return Error::wrap(context, os_error(error));
  if (!is_regular) return std::optional<std::string>();
  if (!is_valid_utf8(bytes))
    return Error::wrap(context, Error{"stream did not contain valid UTF-8", {}});
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

Result<std::optional<std::string>> read_file_version(const GitRunner& runner,
                                                     const std::string& revision,
                                                     const std::string& path) {
  if (revision == kWorktree) return read_worktree_file(runner, path);

  // git is given the path's exact bytes; messages show it with invalid UTF-8 replaced.
  const std::string shown = shown_path(revision + ":" + decode_utf8_lossy(path));
  GitOutcome outcome = run_git_raw(runner, {"show", revision + ":" + path});
  if (auto* start = std::get_if<GitStartFailure>(&outcome))
    return Error::wrap("failed to run git show " + shown, start->os_error);
  if (auto* failed = std::get_if<GitCommandFailure>(&outcome)) {
    const std::string text = decode_utf8_lossy(failed->stderr_bytes);
    // git's way of saying the path is not part of that revision.
    if (text.find("exists on disk, but not in") != std::string::npos)
      return std::optional<std::string>();
    return Error{"git show " + shown + " failed: " + shown_message_text(trim_ws(text)), {}};
  }
  return std::optional<std::string>(decode_utf8_lossy(std::get<GitSuccess>(outcome).stdout_bytes));
}

}  // namespace velquorin
