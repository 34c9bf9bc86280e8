// Ref and merge-base lookups through git, telling "nothing found" (a failure without a
// message) apart from git's real errors.
#include "git/commit_lookup.hpp"

#include <optional>
#include <variant>
#include <vector>

#include "core/shown_path.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

// Joins the arguments with single spaces, used only in error messages; {"merge-base", "a", "b"}
// becomes "merge-base a b".
std::string join_args(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args)
    out += (out.empty() ? "" : " ") + arg;
  return out;
}

// Runs git; a command failure with an empty standard error comes back as nothing, every
// other failure as the runner's usual error.
Result<std::optional<std::string>> run_git_or_nothing(const GitRunner& runner,
                                                      const std::vector<std::string>& args) {
  GitOutcome outcome = run_git_raw(runner, args);
  if (auto* start = std::get_if<GitStartFailure>(&outcome))
    return Error::wrap("failed to run git " + shown_path(join_args(args)), start->os_error);
  if (auto* failed = std::get_if<GitCommandFailure>(&outcome)) {
    const std::string message = decode_utf8_lossy(failed->stderr_bytes);
    // A failure with empty or whitespace-only stderr counts as "nothing found". This is how the
    // quiet rev-parse and merge-base report that there is no result.
    if (trim_ws(message).empty()) return std::optional<std::string>();
    return Error{
        "git " + shown_path(join_args(args)) + " failed: " + shown_message_text(trim_ws(message)),
        {}};
  }
  // Standard output is decoded lossily, so invalid UTF-8 becomes U+FFFD instead of failing.
  return std::optional<std::string>(decode_utf8_lossy(std::get<GitSuccess>(outcome).stdout_bytes));
}

}  // namespace

Result<bool> names_commit(const GitRunner& runner, const std::string& ref) {
  auto found = commit_id(runner, ref);
  if (!found) return std::move(found).error();
  // Errors pass through unchanged. Otherwise the result is true exactly when an id was found.
  return found->has_value();
}

Result<std::optional<std::string>> commit_id(const GitRunner& runner, const std::string& ref) {
  auto found = run_git_or_nothing(runner, {"rev-parse", "--verify", "--quiet", ref + "^{commit}"});
  if (!found || !found->has_value()) return found;
  // Only the first output line is used, with whitespace trimmed; empty output also means no
  // commit.
  const std::vector<std::string_view> lines = split_lines(**found);
  if (lines.empty() || trim_ws(lines.front()).empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(trim_ws(lines.front())));
}

Result<std::string> find_merge_base(const GitRunner& runner, const std::string& left,
                                    const std::string& right) {
  auto found = run_git_or_nothing(runner, {"merge-base", left, right});
  if (!found) return std::move(found).error();
  std::string commit;
  if (found->has_value()) {
    const std::vector<std::string_view> lines = split_lines(**found);
    if (!lines.empty()) commit = std::string(trim_ws(lines.front()));
  }
  // An empty result and a silent failure both become the same "no merge base" error.
  if (commit.empty())
    return Error{"no merge base between " + shown_path(left) + " and " + shown_path(right), {}};
  return commit;
}

}  // namespace velquorin
