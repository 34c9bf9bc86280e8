// Settles the base revision through git: merge base of a symmetric range, base discovery, and
// the fork point of a base and head given without RANGE.
#include "run/settle_base.hpp"

#include <iterator>
#include <vector>

#include "core/shown_path.hpp"
#include "git/commit_lookup.hpp"
#include "git/worktree_revision.hpp"

namespace velquorin {

namespace {

// A candidate that names no commit for any reason (nothing of that name, a dangling symbolic
// ref, a tag naming a tree or a blob) gives way to the next; git's word on it, if any, becomes
// a cause of the final error.
Result<std::string> discover_base(const GitRunner& runner, const std::string& preferred) {
  std::vector<std::string> candidates{preferred};
  candidates.insert(candidates.end(), std::begin(kBaseCandidates), std::end(kBaseCandidates));
  std::string tried;
  std::vector<std::string> reasons;
  for (const std::string& candidate : candidates) {
    Result<bool> found = names_commit(runner, candidate);
    if (found && *found) return candidate;
    if (!found) reasons.push_back(std::move(found).error().message);
    tried += (tried.empty() ? "" : ", ") + shown_path(candidate);
  }
  return Error{"no base revision: none of " + tried +
                   " names a commit; pass --base or set base in [tool.velquorin]",
               std::move(reasons)};
}

// Where the head's history left the base's: the merge base's id when it differs from the base's
// own commit. When the base is an ancestor of the head, or git finds no merge base or fails to
// look, the base stays as given (a base git does not know fails later with git's own error).
std::string fork_point(const GitRunner& runner, const std::string& base, const std::string& head) {
  Result<std::string> merge_base =
      find_merge_base(runner, base, head == kWorktree ? std::string("HEAD") : head);
  if (!merge_base) return base;
  Result<std::optional<std::string>> own = commit_id(runner, base);
  if (!own || !own->has_value() || **own == *merge_base) return base;
  return *merge_base;
}

}  // namespace

Result<RunOptions> settle_base(const GitRunner& runner, RunOptions options) {
  if (options.symmetric_range) {
    Result<std::string> merge_base = find_merge_base(runner, options.base, options.head);
    if (!merge_base) return std::move(merge_base).error();
    options.base = std::move(*merge_base);
    options.symmetric_range = false;
    return options;
  }
  if (!options.base_explicit) {
    Result<std::string> base = discover_base(runner, options.base);
    if (!base) return std::move(base).error();
    options.base = std::move(*base);
  }
  if (!options.range_given) options.base = fork_point(runner, options.base, options.head);
  return options;
}

}  // namespace velquorin
