// Declares and parses the command line, and resolves it into the options of one run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/options.hpp"

namespace velquorin {

struct Cli {
  std::optional<std::string> range;
  std::string base = "main";
  std::string head = "HEAD";
  OutputFormat format = OutputFormat::yaml;
  DetailLevel detail = DetailLevel::normal;
  bool json = false;
  bool verbose = false;
  ItemLimit limit;
  std::uint64_t caller_preview_limit = 4;
  bool allow_parse_errors = false;
  std::string repo = ".";
  std::string link_base;
  std::optional<SignalSelection> fail_on;
  std::optional<std::string> config;
  bool no_config = false;
  Resolution resolution = Resolution::names;
  TestReach test_reach = TestReach::direct;
};

// A value-validation failure; the message is the program's own text.
struct ValueError {
  std::string message;
};

std::variant<ItemLimit, ValueError> parse_limit(std::string_view text);
std::variant<std::uint64_t, ValueError> parse_caller_preview_limit(std::string_view text);

// "any", or review signal names (as printed, or hyphenated) separated by commas.
std::variant<SignalSelection, ValueError> parse_fail_on(std::string_view text);

// The two revisions a RANGE (or --base and --head) names; `symmetric` for git's LEFT...RIGHT
// form, whose base is the merge base of the two sides.
struct RevisionRange {
  std::string base;
  std::string head;
  bool symmetric = false;
};

// Why a revision option or setting may not hold "..": the two revisions go in RANGE.
inline constexpr const char* kRangeInRevision =
    "a range is not a revision; give BASE..HEAD or BASE...HEAD as RANGE";

RevisionRange resolve_range(const std::optional<std::string>& range, const std::string& base,
                            const std::string& head);

RunOptions resolve_options(const Cli& cli);

// Makes transitive test reach imply project resolution; the error text when the resolution was
// chosen as names, else empty.
std::string settle_test_reach(RunOptions& options);

// Outcome of parsing the process arguments: options to run with, or an exit with text
// already decided (help on standard output with status 0, usage errors on standard error
// with status 2).
struct CliExit {
  int status = 0;
  std::string out;
  std::string err;
};
std::variant<RunOptions, CliExit> parse_command_line(const std::vector<std::string>& args);

}  // namespace velquorin
