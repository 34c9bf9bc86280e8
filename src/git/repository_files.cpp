// Lists the Python files of a revision (through git) or of the working tree.
#include "git/repository_files.hpp"

#include <sys/stat.h>

#include <set>

#include "cli/options.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "git/worktree_path.hpp"

namespace velquorin {

bool is_python_path(std::string_view path) {
  const std::string_view name = last_component(path);
  if (name.empty() || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "py";
}

namespace {

// True when `location` names a regular file, following symbolic links.
bool is_regular_file(const std::string& location) {
  struct stat info;
  return ::stat(location.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

Result<std::vector<std::string>> list_python_files(const GitRunner& runner,
                                                   const std::string& revision) {
  std::vector<std::string> files;
  if (revision != kWorktree) {
    Result<std::string> listing = run_git(runner, {"ls-tree", "-r", "--name-only", revision});
    if (!listing) return std::move(listing).error();
    for (std::string_view line : split_lines(*listing)) {
      if (is_python_path(line)) files.emplace_back(line);
    }
    return files;
  }

  Result<std::string> listing =
      run_git(runner, {"ls-files", "--cached", "--others", "--exclude-standard"});
  if (!listing) return std::move(listing).error();
  // During a merge conflict an unmerged path is printed once per index stage; it is one file.
  std::set<std::string_view, PathLess> listed;
  for (std::string_view line : split_lines(*listing)) {
    if (!is_python_path(line)) continue;
    if (!is_regular_file(join_repo_path(runner.repo, line))) continue;
    if (!listed.insert(line).second) continue;
    files.emplace_back(line);
  }
  return files;
}

}  // namespace velquorin
