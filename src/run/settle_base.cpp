// Settles the base revision through git: merge base of a symmetric range, or base discovery.
#include "run/settle_base.hpp"

#include "git/commit_lookup.hpp"

namespace velquorin {

namespace {

Result<std::string> discover_base(const GitRunner& runner, const std::string& preferred) {
  Result<bool> found = names_commit(runner, preferred);
  if (!found) return std::move(found).error();
  if (*found) return preferred;
  std::string tried = preferred;
  for (const char* candidate : kBaseCandidates) {
    found = names_commit(runner, candidate);
    if (!found) return std::move(found).error();
    if (*found) return std::string(candidate);
    tried += std::string(", ") + candidate;
  }
  return Error{"no base revision: none of " + tried +
                   " names a commit; pass --base or set base in [tool.velquorin]",
               {}};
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
  if (options.base_explicit) return options;
  Result<std::string> base = discover_base(runner, options.base);
  if (!base) return std::move(base).error();
  options.base = std::move(*base);
  return options;
}

}  // namespace velquorin
