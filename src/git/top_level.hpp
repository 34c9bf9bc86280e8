// The folder a run works in: the top level of the work tree around the folder it was given.
#pragma once

#include <string>

#include "core/error.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

// Asks git (in `runner.repo`) for the prefix of that folder inside its work tree. A folder
// below the top level gives the top level that git prints; the top level itself, a bare
// repository or a git directory gives `runner.repo` unchanged. Outside a repository, git's
// own one-line message is the error.
Result<std::string> resolve_top_level(const GitRunner& runner);

}  // namespace velquorin
