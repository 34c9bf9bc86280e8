// The one place that starts git: runs it in the repository root and captures its output.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "git/git_environment.hpp"

namespace velquorin {

// Where git runs and with which environment; without one, each call builds it from the current
// process environment (make_git_environment).
struct GitRunner {
  std::string repo;
  std::shared_ptr<const GitEnvironment> environment = nullptr;
};

// Three-way outcome of one git run.
struct GitSuccess {
  std::string stdout_bytes;
};
struct GitStartFailure {
  Error os_error;  // e.g. "No such file or directory (os error 2)"
};
struct GitCommandFailure {
  std::string stderr_bytes;
};
using GitOutcome = std::variant<GitSuccess, GitStartFailure, GitCommandFailure>;

// Runs git with exactly `args`, working directory = repository root, the runner's environment,
// standard input from /dev/null, both outputs drained together.
GitOutcome run_git_raw(const GitRunner& runner, const std::vector<std::string>& args);

// Receives standard output chunk by chunk; returning false stops reading (git is then ended
// and the outcome is a command failure).
using OutputSink = std::function<bool(std::string_view)>;

// Like run_git_raw, with `input` fed to git's standard input, handing standard output to
// `on_output` as it arrives; the success value then holds no output.
GitOutcome run_git_streaming(const GitRunner& runner, const std::vector<std::string>& args,
                             std::string_view input, const OutputSink& on_output);

// run_git_raw with both failures turned into errors; the output as git wrote it (paths in
// NUL-separated listings are the exact bytes git stores).
Result<std::string> run_git_bytes(const GitRunner& runner, const std::vector<std::string>& args);

// run_git_bytes with the output decoded leniently as UTF-8.
Result<std::string> run_git(const GitRunner& runner, const std::vector<std::string>& args);

}  // namespace velquorin
