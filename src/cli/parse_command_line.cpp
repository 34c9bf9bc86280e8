// Parses the process arguments into Cli, then RunOptions; help and usage errors become a
// CliExit with the text to print and the exit status.
#include <set>

#include "cli/command_line.hpp"
#include "cli/option_table.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

// Every command-line error goes through here. The result has status 2, nothing on standard output,
// and on standard error the message, then the usage line and a hint to try --help.
CliExit usage_error(const std::string& message) {
  CliExit exit;
  exit.status = 2;
  exit.err = "error: " + message + "\n\n" + std::string(kUsage) +
             "\n\nFor more information, try '--help'.\n";
  return exit;
}

// Wraps the text in single quotes with no escaping. Callers pass user text through
// decode_utf8_lossy, or pass text that has already passed the UTF-8 check.
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.append(1, '\'').append(text).append(1, '\'');
  return out;
}

// For example, a value "0" for --limit gives "invalid value '0' for '--limit <LIMIT>': " followed
// by the reason that parse_limit returned.
std::string invalid_value(std::string_view value, std::string_view target,
                          std::string_view reason) {
  return "invalid value " + quoted(value) + " for " + quoted(target) + ": " + std::string(reason);
}

// Lists the allowed values in table order, the same list the help shows.
std::string invalid_choice(std::string_view value, const OptionSpec& spec) {
  std::string out = "invalid value " + quoted(value) + " for " + quoted(option_display(spec)) +
                    " [possible values: ";
  for (std::size_t i = 0; i < spec.possible_values.size(); ++i) {
    if (i > 0) out += ", ";
    out += spec.possible_values[i];
  }
  return out + "]";
}

std::string invalid_utf8(std::string_view target) {
  return "invalid UTF-8 was detected in the value of " + quoted(target);
}

// Stores one option value into `cli`; returns the error message, or an empty text.
std::string apply_value(Cli& cli, const OptionSpec& spec, const std::string& value) {
  const std::string display = option_display(spec);
  // --repo and --config take paths, so they skip the UTF-8 check and file names that are not UTF-8
  // still pass through. Every other value must be valid UTF-8; the empty string that flags pass
  // always is.
  if (spec.id != OptionId::repo && spec.id != OptionId::config && !is_valid_utf8(value))
    return invalid_utf8(display);
  // Each case sets one Cli field; an empty result means the value was accepted. Choice options
  // compare exactly and case-sensitively against the same words as the table's possible values.
  switch (spec.id) {
    case OptionId::base:
      cli.base = value;
      return "";
    case OptionId::head:
      cli.head = value;
      return "";
    case OptionId::repo:
      cli.repo = value;
      return "";
    case OptionId::config:
      cli.config = value;
      return "";
    case OptionId::no_config:
      cli.no_config = true;
      return "";
    case OptionId::format:
      if (value == "yaml") {
        cli.format = OutputFormat::yaml;
      } else if (value == "json") {
        cli.format = OutputFormat::json;
      } else if (value == "sarif") {
        cli.format = OutputFormat::sarif;
      } else if (value == "github") {
        cli.format = OutputFormat::github;
      } else if (value == "markdown") {
        cli.format = OutputFormat::markdown;
      } else if (value == "pytest") {
        cli.format = OutputFormat::pytest;
      } else {
        return invalid_choice(value, spec);
      }
      return "";
    case OptionId::resolution:
      if (value == "names") {
        cli.resolution = Resolution::names;
      } else if (value == "project") {
        cli.resolution = Resolution::project;
      } else {
        return invalid_choice(value, spec);
      }
      return "";
    case OptionId::test_reach:
      if (value == "direct") {
        cli.test_reach = TestReach::direct;
      } else if (value == "transitive") {
        cli.test_reach = TestReach::transitive;
      } else {
        return invalid_choice(value, spec);
      }
      return "";
    case OptionId::detail:
      if (value == "normal") {
        cli.detail = DetailLevel::normal;
      } else if (value == "verbose") {
        cli.detail = DetailLevel::verbose;
      } else if (value == "full") {
        cli.detail = DetailLevel::full;
      } else {
        return invalid_choice(value, spec);
      }
      return "";
    // parse_limit decides which texts are valid. Its message becomes the reason in the usage
    // error, and on failure cli.limit is left unchanged.
    case OptionId::limit: {
      auto parsed = parse_limit(value);
      if (auto* error = std::get_if<ValueError>(&parsed))
        return invalid_value(value, display, error->message);
      cli.limit = std::get<ItemLimit>(parsed);
      return "";
    }
    case OptionId::caller_preview_limit: {
      auto parsed = parse_caller_preview_limit(value);
      if (auto* error = std::get_if<ValueError>(&parsed))
        return invalid_value(value, display, error->message);
      cli.caller_preview_limit = std::get<std::uint64_t>(parsed);
      return "";
    }
    case OptionId::link_base:
      cli.link_base = value;
      return "";
    case OptionId::fail_on: {
      auto parsed = parse_fail_on(value);
      if (auto* error = std::get_if<ValueError>(&parsed))
        return invalid_value(value, display, error->message);
      cli.fail_on = std::get<SignalSelection>(parsed);
      return "";
    }
    case OptionId::json:
      cli.json = true;
      return "";
    case OptionId::verbose:
      cli.verbose = true;
      return "";
    case OptionId::allow_parse_errors:
      cli.allow_parse_errors = true;
      return "";
  }
  return "";
}

// A revision text that git would take for an option (such as --output=FILE) is refused.
std::string check_revision(std::string_view revision, std::string_view source) {
  // An empty revision passes this check. A separate argument such as "-x" never gets here as a
  // value, because looks_like_option rejects it. Only "--base=-x", or a RANGE after "--", reaches
  // this check.
  if (!revision.empty() && revision.front() == '-')
    return invalid_value(revision, source, "revision must not begin with '-'");
  return "";
}

// A range given to --base or --head would compare what the user did not ask for: it belongs in
// RANGE.
std::string check_not_range(std::string_view revision, std::string_view source) {
  // Because "..." contains "..", this catches both range forms.
  if (revision.find("..") != std::string_view::npos)
    return invalid_value(revision, source, kRangeInRevision);
  return "";
}

// A following argument is taken as an option's value unless it looks like an option itself.
bool looks_like_option(std::string_view arg) {
  // A lone "-" has size 1, so it is taken as a value or as RANGE. A negative number such as "-1"
  // counts as an option, so "--limit -1" reports a missing value, while "--limit=-1" reaches
  // parse_limit.
  return arg.size() > 1 && arg.front() == '-';
}

}  // namespace

// Skips args[0], the program name. Options and RANGE may come in any order. The first error or
// help request ends the walk, so problems in later arguments are not reported. Checks between
// options, resolution and the revision checks come only after every argument has been read.
std::variant<RunOptions, CliExit> parse_command_line(const std::vector<std::string>& args) {
  Cli cli;
  std::set<OptionId> seen;
  bool only_positionals = false;

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" every argument is positional. So "-- -x" makes "-x" the RANGE, and check_revision
    // then refuses it.
    if (!only_positionals && arg == "--") {
      only_positionals = true;
      continue;
    }
    if (!only_positionals && arg == "-h") return CliExit{0, render_help(), ""};
    // Splits at the first '=', so the value may itself contain '='. For example, "--link-base=a=b"
    // gives the name "--link-base" and the value "a=b".
    if (!only_positionals && starts_with(arg, "--")) {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      std::optional<std::string> inline_value;
      if (equals != std::string::npos) inline_value = arg.substr(equals + 1);

      if (name == "--help") {
        // Help ignores all other arguments, including ones already read, but "--help=x" is an
        // error.
        if (!inline_value) return CliExit{0, render_help(), ""};
        return usage_error("unexpected value " + quoted(decode_utf8_lossy(*inline_value)) +
                           " for '--help' found");
      }
      const OptionSpec* spec = find_option(name);
      if (spec == nullptr)
        return usage_error("unexpected argument " + quoted(decode_utf8_lossy(name)) + " found");
      const std::string display = option_display(*spec);
      // Each option may appear once, flags included. For example, "--limit 3 --limit 4" is
      // refused.
      if (!seen.insert(spec->id).second)
        return usage_error("the argument " + quoted(display) + " cannot be used multiple times");

      if (spec->is_flag()) {
        if (inline_value)
          return usage_error("unexpected value " + quoted(decode_utf8_lossy(*inline_value)) +
                             " for " + quoted(display) + " found");
        (void)apply_value(cli, *spec, "");
        continue;
      }
      std::string value;
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
        value = args[++i];
      } else {
        return usage_error("a value is required for " + quoted(display) + " but none was supplied");
      }
      const std::string problem = apply_value(cli, *spec, value);
      if (!problem.empty()) return usage_error(problem);
      continue;
    }
    // Short options other than -h, such as "-v", are refused here before being taken as RANGE.
    if (!only_positionals && looks_like_option(arg))
      return usage_error("unexpected argument " + quoted(decode_utf8_lossy(arg)) + " found");

    // Only one RANGE is allowed; a second positional argument is an error.
    if (cli.range)
      return usage_error("unexpected argument " + quoted(decode_utf8_lossy(arg)) + " found");
    if (!is_valid_utf8(arg)) return usage_error(invalid_utf8(kRangeDisplay));
    cli.range = arg;
  }

  // --json conflicts only with an explicit --format, even "--format json". The mix of --verbose
  // and --detail is not checked here.
  if (cli.json && seen.count(OptionId::format) > 0)
    return usage_error("the argument '--json' cannot be used with " +
                       quoted(option_display(option_spec(OptionId::format))));

  if (cli.config && cli.no_config)
    return usage_error("the argument " + quoted(option_display(option_spec(OptionId::config))) +
                       " cannot be used with '--no-config'");

  // resolve_options turns the Cli into RunOptions. given and the explicit flags are then filled
  // from seen; the settings reader consults them so that it never overrides what the command line
  // chose.
  RunOptions options = resolve_options(cli);
  options.given = seen;
  if (seen.count(OptionId::base) > 0) options.base_explicit = true;
  if (seen.count(OptionId::resolution) > 0) options.resolution_explicit = true;
  // For example, "--test-reach transitive --resolution names" fails here with the text that
  // settle_test_reach returns.
  if (std::string reach = settle_test_reach(options); !reach.empty()) return usage_error(reach);
  // Messages name where the revision came from: [RANGE] when it was given, otherwise the option's
  // display text.
  const std::string base_source =
      cli.range ? std::string(kRangeDisplay) : option_display(option_spec(OptionId::base));
  const std::string head_source =
      cli.range ? std::string(kRangeDisplay) : option_display(option_spec(OptionId::head));
  std::string problem = check_revision(options.base, base_source);
  if (problem.empty()) problem = check_revision(options.head, head_source);
  // Skipped when RANGE was given, because RANGE is where ".." belongs.
  if (problem.empty() && !cli.range) problem = check_not_range(options.base, base_source);
  if (problem.empty() && !cli.range) problem = check_not_range(options.head, head_source);
  if (!problem.empty()) return usage_error(problem);
  return options;
}

}  // namespace velquorin
