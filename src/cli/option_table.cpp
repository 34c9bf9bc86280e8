// The declared options of the command line and the help text listing them.
#include "cli/option_table.hpp"

#include <algorithm>

namespace velquorin {

// Builds the table once, on the first call, as a function-local static. find_option and
// option_spec return pointers and references into it, and those stay valid for the rest of the
// run. The order of entries is the order of the help listing.
const std::vector<OptionSpec>& option_table() {
  static const std::vector<OptionSpec> table = {
      {OptionId::base, "--base", "BASE", "main", {}, "Base ref used when RANGE is omitted"},
      {OptionId::head, "--head", "HEAD", "HEAD", {}, "Head ref used when RANGE is omitted"},
      {OptionId::format,
       "--format",
       "FORMAT",
       "yaml",
       {"yaml", "json", "sarif", "github", "markdown", "pytest"},
       "Output format"},
      {OptionId::detail,
       "--detail",
       "DETAIL",
       "normal",
       {"normal", "verbose", "full"},
       "Report detail level"},
      {OptionId::json,
       "--json",
       "",
       "",
       {},
       "Emit the same report model as JSON. Shorthand for --format json"},
      {OptionId::verbose,
       "--verbose",
       "",
       "",
       {},
       "Include per-item facts. Shorthand for --detail verbose"},
      {OptionId::limit,
       "--limit",
       "LIMIT",
       "5",
       {},
       "Maximum number of report items to show, or \"all\""},
      {OptionId::caller_preview_limit,
       "--caller-preview-limit",
       "CALLER_PREVIEW_LIMIT",
       "4",
       {},
       "Maximum caller/test references to preview per report item"},
      {OptionId::allow_parse_errors,
       "--allow-parse-errors",
       "",
       "",
       {},
       "Return partial facts when Python parse errors are present"},
      {OptionId::repo, "--repo", "REPO", ".", {}, "Repository root"},
      {OptionId::link_base,
       "--link-base",
       "URL",
       "",
       {},
       "Link each symbol of the markdown review to URL/PATH#LSTART-LEND"},
      {OptionId::fail_on,
       "--fail-on",
       "LIST",
       "",
       {},
       "Exit with status 3 after the report when a shown item carries one of these "
       "comma-separated review signals, or any"},
      {OptionId::config,
       "--config",
       "FILE",
       "",
       {},
       "Read settings from [tool.velquorin] in this TOML file instead of pyproject.toml"},
      {OptionId::no_config, "--no-config", "", "", {}, "Read no settings file"},
      {OptionId::resolution,
       "--resolution",
       "RESOLUTION",
       "names",
       {"names", "project"},
       "How callers and tests are resolved: by names and imports, or through the project"},
      {OptionId::test_reach,
       "--test-reach",
       "TEST_REACH",
       "direct",
       {"direct", "transitive"},
       "Which tests reach a change: those that call it, or also those that reach it through a "
       "chain of calls and fixtures (implies --resolution project)"},
  };
  return table;
}

// Linear search by exact long name, including the leading "--". There is no prefix matching, so
// "--lim" finds nothing. parse_command_line reports a nullptr result as an unexpected argument.
const OptionSpec* find_option(std::string_view long_name) {
  for (const OptionSpec& spec : option_table()) {
    if (spec.long_name == long_name) return &spec;
  }
  return nullptr;
}

// Linear search by id, used when a message must name an option that the user did not type, such as
// '--format <FORMAT>'.
const OptionSpec& option_spec(OptionId id) {
  for (const OptionSpec& spec : option_table()) {
    if (spec.id == id) return spec;
  }
  return option_table().front();  // unreachable: every id is in the table
}

// The same text appears in help rows and in error messages, so changing it changes both.
std::string option_display(const OptionSpec& spec) {
  std::string out(spec.long_name);
  if (!spec.is_flag()) {
    out += " <";
    out += spec.value_name;
    out += ">";
  }
  return out;
}

namespace {

// Appends the default and then the possible values after the help text. For example, --format
// gives "Output format [default: yaml] [possible values: yaml, json, sarif, github, markdown,
// pytest]". Flags, --link-base, --fail-on and --config have empty defaults, so they show no
// default note.
std::string describe(const OptionSpec& spec) {
  std::string out(spec.help);
  if (!spec.default_value.empty()) {
    out += " [default: ";
    out += spec.default_value;
    out += "]";
  }
  if (!spec.possible_values.empty()) {
    out += " [possible values: ";
    for (std::size_t i = 0; i < spec.possible_values.size(); ++i) {
      if (i > 0) out += ", ";
      out += spec.possible_values[i];
    }
    out += "]";
  }
  return out;
}

// One listing row: the left column padded to `width`, two spaces, then the description.
void append_row(std::string& out, std::string_view left, std::size_t width,
                std::string_view description) {
  out += left;
  // Requires width >= left.size(); render_help makes that so by taking the maximum over all rows.
  // For example, width 51 and a left column of 31 characters gives 22 spaces, so descriptions
  // start at column 53.
  out.append(width - left.size() + 2, ' ');
  out += description;
  out += "\n";
}

}  // namespace

// Assembles the help text in this order: about, usage, the Arguments section with RANGE, the
// Options section from the table plus -h/--help, then the exit statuses.
std::string render_help() {
  // Long options are indented past the place a short option letter would take ("-h, ").
  struct Row {
    std::string left;
    std::string description;
  };
  std::vector<Row> rows;
  for (const OptionSpec& spec : option_table())
    rows.push_back({"      " + option_display(spec), describe(spec)});
  // -h/--help is not in the table, because parse_command_line handles it before any table lookup;
  // it is listed last here.
  rows.push_back({"  -h, --help", "Print help"});

  // The width starts from the indented "[RANGE]" so that the Arguments row lines up with the
  // option rows. It then grows to the longest left column. For "      --caller-preview-limit
  // <CALLER_PREVIEW_LIMIT>" that is 6 + 22 + 23 = 51.
  std::size_t width = 2 + kRangeDisplay.size();
  for (const Row& row : rows)
    width = std::max(width, row.left.size());

  std::string out(kAbout);
  out += "\n\n";
  out += kUsage;
  out += "\n\nArguments:\n";
  append_row(out, "  " + std::string(kRangeDisplay), width, kRangeHelp);
  out += "\nOptions:\n";
  for (const Row& row : rows)
    append_row(out, row.left, width, row.description);
  // Status 2 here is the status that usage_error sets.
  out +=
      "\nExit status: 0 after a report or help, 1 after a run error, 2 after a command-line "
      "error,\n3 when --fail-on names a signal that a shown item carries.\n";
  return out;
}

}  // namespace velquorin
