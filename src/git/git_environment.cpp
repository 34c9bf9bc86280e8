// Filters the caller's environment for git and adds the read-only settings, once per runner.
#include "git/git_environment.hpp"

#include <string_view>
#include <utility>

namespace velquorin {

namespace {

// The variables git treats as local to one repository (`git rev-parse --local-env-vars`):
// inherited, they would override the repository the runner's working directory selects.
constexpr std::string_view kRepositoryLocalVariables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
};

// The variables that change what every pathspec means (literal, glob, case-insensitive): any
// path a run gives git must be read as written.
constexpr std::string_view kPathspecVariables[] = {
    "GIT_LITERAL_PATHSPECS",
    "GIT_GLOB_PATHSPECS",
    "GIT_NOGLOB_PATHSPECS",
    "GIT_ICASE_PATHSPECS",
};

// The program's own secrets: the remote cache's address (which may hold a password) and its
// signing key are of no use to git and must not reach it, nor anything it starts.
constexpr std::string_view kSecretVariables[] = {
    "VELQUORIN_REMOTE_CACHE",
    "VELQUORIN_REMOTE_CACHE_KEY",
};

// Settings given through GIT_CONFIG_COUNT: they outrank every configuration file and reach the
// git processes git itself starts (submodule checks, lazy fetches of a partial clone).
constexpr std::pair<std::string_view, std::string_view> kReadOnlySettings[] = {
    {"core.hooksPath", "/dev/null"},  // no hook runs (post-index-change, reference-transaction)
    {"core.fsmonitor", "false"},      // no file-system monitor command or daemon
    {"core.splitIndex", "false"},     // a rewritten index never adds shared index files
    {"gc.auto", "0"},                 // a lazy fetch starts no garbage collection
    {"maintenance.auto", "false"},    // nor any other maintenance
};

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// True for the variables this runner drops or sets itself.
bool replaced(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  const std::string_view name = entry.substr(0, equals);
  for (std::string_view local : kRepositoryLocalVariables) {
    if (name == local) return true;
  }
  for (std::string_view pathspec : kPathspecVariables) {
    if (name == pathspec) return true;
  }
  for (std::string_view secret : kSecretVariables) {
    if (name == secret) return true;
  }
  // Set here: left behind by a dropped GIT_CONFIG_COUNT, or set by the caller, the caller's
  // values could only clash with these.
  return starts_with(name, "GIT_CONFIG_KEY_") || starts_with(name, "GIT_CONFIG_VALUE_") ||
         name == "GIT_OPTIONAL_LOCKS";
}

}  // namespace

std::shared_ptr<const GitEnvironment> make_git_environment(
    const char* const* parent, const std::optional<std::string>& index_file) {
  auto environment = std::make_shared<GitEnvironment>();
  std::vector<std::string>& entries = environment->entries;
  for (const char* const* entry = parent; entry != nullptr && *entry != nullptr; ++entry) {
    if (!replaced(*entry)) entries.emplace_back(*entry);
  }
  std::size_t count = 0;
  for (const auto& [key, value] : kReadOnlySettings) {
    const std::string n = std::to_string(count++);
    entries.push_back("GIT_CONFIG_KEY_" + n + "=" + std::string(key));
    entries.push_back("GIT_CONFIG_VALUE_" + n + "=" + std::string(value));
  }
  entries.push_back("GIT_CONFIG_COUNT=" + std::to_string(count));
  // Git then refreshes no index as a side effect of a read; this reaches the status checks it
  // runs inside submodules, whose indexes no private copy can cover.
  entries.push_back("GIT_OPTIONAL_LOCKS=0");
  if (index_file) entries.push_back("GIT_INDEX_FILE=" + *index_file);

  environment->pointers.reserve(entries.size() + 1);
  for (std::string& entry : entries)
    environment->pointers.push_back(entry.data());
  environment->pointers.push_back(nullptr);
  return environment;
}

}  // namespace velquorin
