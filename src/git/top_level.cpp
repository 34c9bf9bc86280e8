// Finds the top level of the work tree with git rev-parse, so that a run from a subfolder sees
// the whole repository with the same paths as a run from the top.
#include "git/top_level.hpp"

namespace velquorin {

namespace {

// The output without its final "\n"; anything before it, a "\r" too, belongs to the path.
std::string without_line_break(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

Result<std::string> resolve_top_level(const GitRunner& runner) {
  Result<std::string> prefix = run_git_bytes(runner, {"rev-parse", "--show-prefix"});
  if (!prefix) return std::move(prefix).error();
  if (without_line_break(std::move(*prefix)).empty()) return runner.repo;
  // The path's exact bytes: a top level whose name is not UTF-8 must still be found.
  Result<std::string> top = run_git_bytes(runner, {"rev-parse", "--show-toplevel"});
  if (!top) return std::move(top).error();
  return without_line_break(std::move(*top));
}

}  // namespace velquorin
