// Locates the index of the repository a working directory belongs to and copies it into a
// temporary folder that the copy's owner removes.
#include "git/private_index.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/shown_path.hpp"
#include "git/os_error.hpp"
#include "git/removal_on_signal.hpp"

namespace velquorin {

namespace {

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Git's own test, simplified: a HEAD, and objects and refs of its own or a common directory
// named in `commondir` (a linked worktree's git directory).
bool is_git_dir(const std::string& path) {
  if (!exists(path + "/HEAD")) return false;
  if (exists(path + "/commondir")) return true;
  return is_directory(path + "/objects") && is_directory(path + "/refs");
}

// Content of a file of at most `limit` bytes, or nothing when it is larger or cannot be read.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  ssize_t n = 0;
  while (content.size() <= limit &&
         ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
    if (n > 0) content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (n < 0 || content.size() > limit) return std::nullopt;
  return content;
}

// The git directory a `.git` file at `dir`/.git points to ("gitdir: PATH", relative to `dir`).
std::optional<std::string> git_dir_from_file(const std::string& dir, const std::string& file) {
  std::optional<std::string> content = read_small_file(file, PATH_MAX + 16);
  constexpr std::string_view kPrefix = "gitdir: ";
  if (!content || content->compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  std::string target = content->substr(kPrefix.size());
  while (!target.empty() && (target.back() == '\n' || target.back() == '\r'))
    target.pop_back();
  if (target.empty()) return std::nullopt;
  if (target.front() != '/') target = (dir == "/" ? "" : dir) + "/" + target;
  if (!is_git_dir(target)) return std::nullopt;
  return target;
}

// Reads `source`, a regular file, in full into a new file `target`, then gives the copy the
// source's times. Returns 0 or the errno of the failed step.
int copy_file(int source, const struct stat& info, const std::string& target) {
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return errno;
  int error = 0;
  char buffer[1 << 16];
  while (error == 0) {
    const ssize_t n = ::read(source, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) done += w;
    }
  }
  const timespec times[2] = {info.st_atim, info.st_mtim};
  if (error == 0 && ::futimens(out, times) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

PrivateIndex::PrivateIndex(std::string folder, std::string index_path)
    : folder_(std::move(folder)), index_path_(std::move(index_path)) {
  signal_slot_ = remove_on_signal(folder_.c_str());
}

PrivateIndex::PrivateIndex(PrivateIndex&& other) noexcept
    : folder_(std::move(other.folder_)),
      index_path_(std::move(other.index_path_)),
      signal_slot_(other.signal_slot_) {
  other.folder_.clear();
  other.signal_slot_ = -1;
}

PrivateIndex::~PrivateIndex() {
  if (folder_.empty()) return;
  // Forgotten only once removed: a signal arriving meanwhile still finds the folder listed.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  forget_on_signal(signal_slot_);
}

std::optional<std::string> find_git_dir(const std::string& work_dir) {
  char resolved[PATH_MAX];
  if (::realpath(work_dir.c_str(), resolved) == nullptr) return std::nullopt;
  std::string dir = resolved;
  while (true) {
    const std::string dot_git = (dir == "/" ? "" : dir) + "/.git";
    struct stat info;
    if (::stat(dot_git.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode) && is_git_dir(dot_git)) return dot_git;
      if (S_ISREG(info.st_mode)) {
        if (auto linked = git_dir_from_file(dir, dot_git)) return linked;
        return std::nullopt;  // git stops at a broken .git file too
      }
    }
    if (is_git_dir(dir)) return dir;
    if (dir == "/") return std::nullopt;
    const std::size_t slash = dir.rfind('/');
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
}

Result<std::optional<PrivateIndex>> copy_repository_index(const std::string& work_dir) {
  const std::optional<std::string> git_dir = find_git_dir(work_dir);
  if (!git_dir) return std::optional<PrivateIndex>();

  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) temp = "/tmp";
  std::string pattern = (temp / "velquorin-index-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return Error::wrap("failed to create a temporary folder in " + shown_path(temp.string()),
                       os_error(errno));
  }
  PrivateIndex copy(pattern, pattern + "/index");

  // Reading with O_NOATIME where the owner allows it leaves even the access time alone; a
  // FIFO planted as the index must not block the open.
  const std::string source = *git_dir + "/index";
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(source.c_str(), kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(source.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) return std::optional<PrivateIndex>(std::move(copy));
  const std::string failed = "failed to copy the git index " + shown_path(source);
  if (fd < 0) return Error::wrap(failed, os_error(errno));
  struct stat info;
  int failure = ::fstat(fd, &info) != 0 ? errno : 0;
  if (failure == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error::wrap(failed, Error{"not a regular file", {}});
  }
  if (failure == 0) failure = copy_file(fd, info, copy.index_path());
  ::close(fd);
  if (failure != 0) return Error::wrap(failed, os_error(failure));
  return std::optional<PrivateIndex>(std::move(copy));
}

}  // namespace velquorin
