// Finding and reading the settings file of a run: the file --config names, or the
// repository's pyproject.toml, read without following a symbolic link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/settings.hpp"
#include "core/shown_path.hpp"
#include "core/text.hpp"
#include "git/os_error.hpp"

namespace velquorin {

namespace {

// The whole contents of an open file, up to one byte past the largest settings file (enough
// for apply_settings to refuse it); closes it.
Result<std::string> read_all(int fd) {
  std::string text;
  char buffer[65536];
  while (text.size() <= kMaxSettingsBytes) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return os_error(error);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Whether the open file is a regular file; closes it when not. Anything else is refused before
// a read, so a pipe or a device cannot stall or flood the run.
bool regular_or_closed(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return true;
  ::close(fd);
  return false;
}

Error not_regular(const std::string& shown) {
  return Error{"settings file " + shown + " is not a regular file", {}};
}

Error unreadable(const std::string& shown, const Error& cause) {
  return Error{"cannot read settings file " + shown + ": " + cause.message, {}};
}

}  // namespace

Status apply_settings_file(RunOptions& options) {
  if (options.no_config) return ok_status();
  if (options.config) {
    const std::string shown = shown_path(decode_utf8_lossy(*options.config));
    // Opening a pipe that has no writer must not wait for one.
    const int fd = ::open(options.config->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return unreadable(shown, os_error(errno));
    if (!regular_or_closed(fd)) return not_regular(shown);
    auto text = read_all(fd);
    if (!text) return unreadable(shown, text.error());
    return apply_settings(options, *text, shown);
  }

  // The repository's own file: a link could lead anywhere (a device, a pipe that never ends),
  // so only a regular file is read, and a missing one means no settings.
  const std::string path = options.repo + "/pyproject.toml";
  const std::string shown = shown_path(decode_utf8_lossy(path));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return ok_status();
    if (error == ELOOP)
      return Error{"settings file " + shown + " is a symbolic link; use --config FILE", {}};
    return unreadable(shown, os_error(error));
  }
  if (!regular_or_closed(fd)) return not_regular(shown);
  auto text = read_all(fd);
  if (!text) return unreadable(shown, text.error());
  return apply_settings(options, *text, shown);
}

}  // namespace velquorin
