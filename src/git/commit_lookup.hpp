// Questions about commits that decide which revisions a run compares: does a ref name a
// commit, and where do two histories meet.
#pragma once

#include <optional>
#include <string>

#include "core/error.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

// Whether `ref` names a commit (git rev-parse --verify --quiet REF^{commit}). A ref that
// names nothing is no error; git failing with a message is.
Result<bool> names_commit(const GitRunner& runner, const std::string& ref);

// The full id of the commit `ref` names, or nothing when it names none.
Result<std::optional<std::string>> commit_id(const GitRunner& runner, const std::string& ref);

// The best common ancestor of `left` and `right` (git merge-base), as a commit id. Histories
// without one give "no merge base between LEFT and RIGHT".
Result<std::string> find_merge_base(const GitRunner& runner, const std::string& left,
                                    const std::string& right);

}  // namespace velquorin
