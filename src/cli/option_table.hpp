// The options the command line declares, in help-listing order, and the help text built
// from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquorin {

enum class OptionId {
  base,
  head,
  format,
  detail,
  json,
  verbose,
  limit,
  caller_preview_limit,
  allow_parse_errors,
  repo,
  link_base,
  fail_on,
  config,
  no_config,
  resolution,
  test_reach,
};

struct OptionSpec {
  OptionId id;
  std::string_view long_name;  // with the leading "--"
  // Empty for flags, which take no value.
  std::string_view value_name;
  // Empty when the option has no default (flags).
  std::string_view default_value;
  // Empty when any value is accepted.
  std::vector<std::string_view> possible_values;
  std::string_view help;

  bool is_flag() const { return value_name.empty(); }
};

inline constexpr std::string_view kProgramName = "velquorin";
inline constexpr std::string_view kAbout =
    "Semantic commit analysis for Python: blast radius, symbol diffs and complexity changes.";
inline constexpr std::string_view kUsage = "Usage: velquorin [OPTIONS] [RANGE]";
inline constexpr std::string_view kRangeDisplay = "[RANGE]";
inline constexpr std::string_view kRangeHelp =
    "Git range in base..head or base...head form, or a base ref to compare against the working "
    "tree";

// Every option in declaration order.
const std::vector<OptionSpec>& option_table();

// The option with this long name ("--limit"), or nullptr.
const OptionSpec* find_option(std::string_view long_name);
const OptionSpec& option_spec(OptionId id);

// "--limit <LIMIT>" for options with a value, "--json" for flags.
std::string option_display(const OptionSpec& spec);

// The full help text printed by -h/--help, ending in "\n".
std::string render_help();

}  // namespace velquorin
