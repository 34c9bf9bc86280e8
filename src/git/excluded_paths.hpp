// Excluded paths: gitignore-style patterns turned into git pathspecs with exclude magic, which
// every listing command of a run is given after "--".
#pragma once

#include <string>
#include <vector>

namespace velquorin {

// The pathspecs that leave out what the gitignore-style `patterns` match, relative to the top
// level: a pattern without a "/" (other than a trailing one) matches a name at any depth, a
// leading "/" anchors it, a trailing "/" matches folders only, and a match on a folder covers
// everything below it. "*", "**", "?" and classes follow git's wildmatch rules.
std::vector<std::string> exclude_pathspecs(const std::vector<std::string>& patterns);

// `args` followed by "--" (unless they already end with it) and `pathspecs`; unchanged when
// there are none.
std::vector<std::string> limited_to(std::vector<std::string> args,
                                    const std::vector<std::string>& pathspecs);

}  // namespace velquorin
