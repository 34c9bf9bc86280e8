// Turning gitignore-style patterns into ":(top,exclude,glob)" pathspecs.
#include "git/excluded_paths.hpp"

namespace velquorin {

std::vector<std::string> exclude_pathspecs(const std::vector<std::string>& patterns) {
  constexpr const char* kMagic = ":(top,exclude,glob)";
  std::vector<std::string> pathspecs;
  for (std::string pattern : patterns) {
    bool folders_only = false;
    // Settings refuse a pattern of slashes only; should one come, it excludes nothing.
    if (pattern.find_first_not_of('/') == std::string::npos) continue;
    while (pattern.back() == '/') {
      pattern.pop_back();
      folders_only = true;
    }
    // Anchored by a leading "/" or by any "/" inside; otherwise at any depth.
    std::string glob;
    if (pattern.front() == '/') {
      glob = pattern.substr(pattern.find_first_not_of('/'));
    } else if (pattern.find('/') != std::string::npos) {
      glob = pattern;
    } else {
      glob = "**/" + pattern;
    }
    // A glob pathspec matches whole paths only: the folder's contents need their own.
    if (!folders_only) pathspecs.push_back(kMagic + glob);
    pathspecs.push_back(kMagic + glob + "/**");
  }
  return pathspecs;
}

std::vector<std::string> limited_to(std::vector<std::string> args,
                                    const std::vector<std::string>& pathspecs) {
  if (pathspecs.empty()) return args;
  if (args.empty() || args.back() != "--") args.push_back("--");
  args.insert(args.end(), pathspecs.begin(), pathspecs.end());
  return args;
}

}  // namespace velquorin
