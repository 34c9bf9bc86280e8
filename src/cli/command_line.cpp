// Value parsers of the two limit options, RANGE resolution and building the run options.
#include "cli/command_line.hpp"

#include <limits>
#include <utility>

namespace velquorin {

namespace {

// Unsigned decimal: one optional leading "+", then one or more ASCII digits, nothing else.
bool parse_unsigned(std::string_view text, std::uint64_t& out) {
  // Only one '+' is dropped, so "++5" fails, and "+" alone is empty afterwards and fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checking before multiplying keeps value * 10 + digit within uint64. "18446744073709551615"
    // is accepted, while "18446744073709551616" fails at its last digit, since 1844674407370955161
    // exceeds (kMax - 6) / 10. Leading zeros pass.
    if (value > (kMax - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// Case folding is ASCII only, so "ALL" and "All" match.
bool is_all(std::string_view text) {
  if (text.size() != 3) return false;
  const char* all = "all";
  for (std::size_t i = 0; i < 3; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != all[i]) return false;
  }
  return true;
}

}  // namespace

// Both parsers expect text already checked to be UTF-8; other bytes are never digits and
// fail the number check anyway.
std::variant<ItemLimit, ValueError> parse_limit(std::string_view text) {
  // The count is ignored when the first field is true.
  if (is_all(text)) return ItemLimit{true, 0};
  std::uint64_t value = 0;
  if (!parse_unsigned(text, value) || value == 0)
    return ValueError{"expected a positive integer or \"all\""};
  return ItemLimit{false, value};
}

std::variant<std::uint64_t, ValueError> parse_caller_preview_limit(std::string_view text) {
  std::uint64_t value = 0;
  if (!parse_unsigned(text, value) || value == 0) return ValueError{"expected a positive integer"};
  return value;
}

std::variant<SignalSelection, ValueError> parse_fail_on(std::string_view text) {
  SignalSelection selection;
  std::string_view rest = text;
  // Names are split at every comma and trimmed of spaces only, so "a, b" works but tabs are kept
  // as part of a name.
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    while (!name.empty() && name.front() == ' ')
      name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
      name.remove_suffix(1);
    // "any" may stand beside named signals. A name given twice is added once.
    if (name == "any") {
      selection.any = true;
    } else if (const auto signal = review_signal_by_name(name)) {
      if (!selection.selects(*signal)) selection.chosen.push_back(*signal);
    } else {
      // The message lists every slug in kAllReviewSignals, in that array's order.
      std::string message = "expected \"any\" or review signals separated by commas (";
      for (std::size_t i = 0; i < std::size(kAllReviewSignals); ++i) {
        if (i > 0) message += ", ";
        message += review_signal_slug(kAllReviewSignals[i]);
      }
      return ValueError{message + ")"};
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return selection;
}

RevisionRange resolve_range(const std::optional<std::string>& range, const std::string& base,
                            const std::string& head) {
  if (!range) return {base, head};
  // As in git, an empty side of either form is HEAD: "main..." is "main...HEAD", ".." is
  // "HEAD..HEAD".
  const auto side = [](std::string text) { return text.empty() ? std::string("HEAD") : text; };
  // git's symmetric form, as code-hosting compare pages write it.
  if (const std::size_t dots = range->find("..."); dots != std::string::npos)
    return {side(range->substr(0, dots)), side(range->substr(dots + 3)), true};
  // This is reached only when no "..." was found. Checking ".." first would have split "a...b"
  // into "a" and ".b".
  const std::size_t dots = range->find("..");
  // A single revision is compared against the working tree.
  if (dots == std::string::npos) return {*range, kWorktree};
  return {side(range->substr(0, dots)), side(range->substr(dots + 2))};
}

RunOptions resolve_options(const Cli& cli) {
  RunOptions options;
  RevisionRange revisions = resolve_range(cli.range, cli.base, cli.head);
  options.base = std::move(revisions.base);
  options.head = std::move(revisions.head);
  options.symmetric_range = revisions.symmetric;
  // Both flags come from the presence of RANGE, so --base and --head alone leave them false.
  options.base_explicit = cli.range.has_value();
  options.range_given = cli.range.has_value();
  options.repo = cli.repo;
  // --json overrides the format, and --verbose overrides the detail level.
  options.format = cli.json ? OutputFormat::json : cli.format;
  options.detail = cli.verbose ? DetailLevel::verbose : cli.detail;
  options.limit = cli.limit;
  options.caller_preview_limit = cli.caller_preview_limit;
  options.allow_parse_errors = cli.allow_parse_errors;
  options.link_base = cli.link_base;
  options.fail_on = cli.fail_on;
  options.config = cli.config;
  options.no_config = cli.no_config;
  options.resolution = cli.resolution;
  options.test_reach = cli.test_reach;
  return options;
}

std::string settle_test_reach(RunOptions& options) {
  // Only transitive reach needs settling. An empty string means there is no conflict.
  if (options.test_reach != TestReach::transitive) return "";
  // Only an explicit "names" conflicts. Any other resolution, an implicit "names" included, is
  // replaced by project.
  if (options.resolution == Resolution::names && options.resolution_explicit)
    return "test reach \"transitive\" cannot be used with resolution \"names\"";
  options.resolution = Resolution::project;
  return "";
}

}  // namespace velquorin
