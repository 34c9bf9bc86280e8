// Turns git's NUL-separated name-status listing into file changes, with untracked files in
// working-tree mode.
#include "git/changed_files.hpp"

#include <set>

#include "core/paths.hpp"
#include "core/shown_path.hpp"
#include "core/text.hpp"
#include "git/worktree_revision.hpp"

namespace velquorin {

namespace {

Error plain_error(std::string message) {
  return Error{std::move(message), {}};
}

// The record as git prints it without -z for plain paths: its fields joined by tabs, each as
// shown_path shows it.
std::string shown_record(const std::vector<std::string_view>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += '\t';
    out += shown_path(fields[i]);
  }
  return out;
}

// One record: a status and the paths that follow it (fewer when the listing ended early).
Result<FileChange> parse_record(const std::vector<std::string_view>& fields) {
  const std::string_view status = fields[0];
  if (status.empty())
    return plain_error("unsupported git name-status line: " + shown_record(fields));

  FileChange change;
  switch (status.front()) {
    case 'A':
      if (fields.size() < 2) return plain_error("added file missing path");
      change.status = ChangeStatus::added;
      change.path = std::string(fields[1]);
      return change;
    case 'M':
    case 'T':
      // A type change (a file replaced by a symbolic link, or back) is a modification of the
      // path: only regular files are read, so the two snapshots tell what changed.
      if (fields.size() < 2) return plain_error("modified file missing path");
      change.status = ChangeStatus::modified;
      change.path = std::string(fields[1]);
      return change;
    case 'D':
      if (fields.size() < 2) return plain_error("deleted file missing path");
      change.status = ChangeStatus::deleted;
      change.path = std::string(fields[1]);
      return change;
    case 'R':
      if (fields.size() < 3) return plain_error("renamed file missing new path");
      change.status = ChangeStatus::renamed;
      change.old_path = std::string(fields[1]);
      change.path = std::string(fields[2]);
      return change;
    default:
      return plain_error("unsupported git name-status line: " + shown_record(fields));
  }
}

// Renames and copies name two paths, every other status one.
std::size_t paths_after(std::string_view status) {
  return !status.empty() && (status.front() == 'R' || status.front() == 'C') ? 2 : 1;
}

}  // namespace

std::vector<FileChange> without_excluded(std::vector<FileChange> changes,
                                         const ExcludeSet& excluded) {
  std::vector<FileChange> kept;
  kept.reserve(changes.size());
  for (FileChange& change : changes) {
    const bool path_out = is_excluded(excluded, change.path);
    if (change.status != ChangeStatus::renamed) {
      if (!path_out) kept.push_back(std::move(change));
      continue;
    }
    // A rename across the boundary is the one side that stays: an addition or a deletion.
    const bool old_out = is_excluded(excluded, *change.old_path);
    if (path_out && old_out) continue;
    if (old_out) {
      change.status = ChangeStatus::added;
      change.old_path.reset();
    } else if (path_out) {
      change.status = ChangeStatus::deleted;
      change.path = std::move(*change.old_path);
      change.old_path.reset();
    }
    kept.push_back(std::move(change));
  }
  return kept;
}

Result<std::vector<FileChange>> parse_name_status(std::string_view output) {
  const std::vector<std::string_view> tokens = split_nul_fields(output);
  std::vector<FileChange> changes;
  std::vector<std::string_view> fields;
  std::size_t next = 0;
  while (next < tokens.size()) {
    fields.assign(1, tokens[next++]);
    for (std::size_t want = paths_after(fields[0]); want > 0 && next < tokens.size(); --want)
      fields.push_back(tokens[next++]);
    Result<FileChange> change = parse_record(fields);
    if (!change) return std::move(change).error();
    changes.push_back(std::move(change).value());
  }
  return changes;
}

Result<std::vector<FileChange>> list_changed_files(const GitRunner& runner, const std::string& base,
                                                   const std::string& head,
                                                   const ExcludeSet* excluded) {
  const bool worktree = head == kWorktree;
  Result<std::string> diff = run_git_bytes(runner, {"diff", "--name-status", "--find-renames", "-z",
                                                    worktree ? base : base + ".." + head, "--"});
  if (!diff) return std::move(diff).error();
  Result<std::vector<FileChange>> parsed = parse_name_status(*diff);
  if (!parsed) return parsed;
  std::vector<FileChange> changes = std::move(parsed).value();
  if (excluded != nullptr) changes = without_excluded(std::move(changes), *excluded);
  if (!worktree) return changes;

  std::set<std::string, PathLess> known;
  for (const FileChange& change : changes)
    known.insert(change.path);

  Result<std::string> untracked =
      run_git_bytes(runner, {"ls-files", "--others", "--exclude-standard", "-z"});
  if (!untracked) return std::move(untracked).error();
  for (std::string_view raw : split_nul_fields(*untracked)) {
    if (raw.empty()) continue;
    std::string path(raw);
    if (excluded != nullptr && is_excluded(*excluded, path)) continue;
    if (!known.insert(path).second) continue;
    changes.push_back(FileChange{ChangeStatus::added, std::move(path), std::nullopt});
  }
  return changes;
}

}  // namespace velquorin
