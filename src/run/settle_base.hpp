// The base revision a run compares with, once the repository can be asked: the merge base of
// a three-dot range, a discovered default branch when no base was chosen, and the fork point
// of a base and head given without RANGE.
#pragma once

#include "cli/options.hpp"
#include "core/error.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

// Where "main" names no commit, the refs tried in turn for a base nobody chose.
inline constexpr const char* kBaseCandidates[] = {"master", "origin/HEAD", "origin/main",
                                                  "origin/master"};

// Returns `options` with the base settled: for LEFT...RIGHT the merge base of the two sides;
// for a base that no RANGE, --base or setting chose, "main" when it names a commit, else the
// first of kBaseCandidates that does; without RANGE, then the merge base of that base and the
// head (HEAD for the working tree) when the base is not an ancestor of the head.
Result<RunOptions> settle_base(const GitRunner& runner, RunOptions options);

}  // namespace velquorin
