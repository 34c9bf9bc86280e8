// The environment every git child runs with: the caller's, minus the variables that would point
// git at another repository, plus settings that keep a read from writing or running anything.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velquorin {

// A ready-made environment block for posix_spawn; `pointers` points into `entries` and ends
// with a null, so the record is shared, never copied.
struct GitEnvironment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;

  GitEnvironment() = default;
  GitEnvironment(const GitEnvironment&) = delete;
  GitEnvironment& operator=(const GitEnvironment&) = delete;
};

// Builds git's environment from `parent` (a null-terminated "NAME=value" list such as
// `environ`): drops the repository-local variables (GIT_DIR, GIT_WORK_TREE, GIT_INDEX_FILE, the
// configuration variables, ...) and the remote cache's address and key, then turns off hooks, the
// file-system monitor, split-index writes, automatic maintenance and optional locks; `index_file`,
// when given, becomes GIT_INDEX_FILE.
std::shared_ptr<const GitEnvironment> make_git_environment(
    const char* const* parent, const std::optional<std::string>& index_file = std::nullopt);

}  // namespace velquorin
