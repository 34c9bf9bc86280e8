// Turns git's name-status listing into file changes, with untracked files in working-tree mode.
#include "git/changed_files.hpp"

#include <set>

#include "cli/options.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

Error plain_error(std::string message) {
  return Error{std::move(message), {}};
}

}  // namespace

Result<FileChange> parse_name_status_line(std::string_view line) {
  const std::vector<std::string_view> fields = split_tabs(line);
  if (fields.empty()) return plain_error("git name-status line did not include a status");
  const std::string_view status = fields[0];
  if (status.empty()) return plain_error("unsupported git name-status line: " + std::string(line));

  FileChange change;
  switch (status.front()) {
    case 'A':
      if (fields.size() < 2) return plain_error("added file missing path");
      change.status = ChangeStatus::added;
      change.path = fields[1];
      return change;
    case 'M':
      if (fields.size() < 2) return plain_error("modified file missing path");
      change.status = ChangeStatus::modified;
      change.path = fields[1];
      return change;
    case 'D':
      if (fields.size() < 2) return plain_error("deleted file missing path");
      change.status = ChangeStatus::deleted;
      change.path = fields[1];
      return change;
    case 'R':
      if (fields.size() < 3) return plain_error("renamed file missing new path");
      change.status = ChangeStatus::renamed;
      change.old_path = std::string(fields[1]);
      change.path = fields[2];
      return change;
    default:
      return plain_error("unsupported git name-status line: " + std::string(line));
  }
}

Result<std::vector<FileChange>> parse_name_status(std::string_view output) {
  std::vector<FileChange> changes;
  for (std::string_view line : split_lines(output)) {
    if (is_blank(line)) continue;
    Result<FileChange> change = parse_name_status_line(line);
    if (!change) return std::move(change).error();
    changes.push_back(std::move(change).value());
  }
  return changes;
}

Result<std::vector<FileChange>> list_changed_files(const GitRunner& runner, const std::string& base,
                                                   const std::string& head) {
  if (head != kWorktree) {
    Result<std::string> diff =
        run_git(runner, {"diff", "--name-status", "--find-renames", base + ".." + head});
    if (!diff) return std::move(diff).error();
    return parse_name_status(*diff);
  }

  Result<std::string> diff = run_git(runner, {"diff", "--name-status", "--find-renames", base});
  if (!diff) return std::move(diff).error();
  Result<std::vector<FileChange>> parsed = parse_name_status(*diff);
  if (!parsed) return parsed;
  std::vector<FileChange> changes = std::move(parsed).value();

  std::set<std::string, PathLess> known;
  for (const FileChange& change : changes)
    known.insert(change.path);

  Result<std::string> untracked = run_git(runner, {"ls-files", "--others", "--exclude-standard"});
  if (!untracked) return std::move(untracked).error();
  for (std::string_view line : split_lines(*untracked)) {
    if (is_blank(line)) continue;
    if (!known.insert(std::string(line)).second) continue;
    changes.push_back(FileChange{ChangeStatus::added, std::string(line), std::nullopt});
  }
  return changes;
}

}  // namespace velquorin
