// The settings keys, what each accepts and which options it fills; reading the table.
#include "cli/settings.hpp"

#include <toml++/toml.h>

#include <vector>

#include "cli/command_line.hpp"
#include "cli/key_depth.hpp"
#include "core/paths.hpp"
#include "core/shown_path.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

// What is wrong with a value: the text after "expected " in the message, or empty.
using Problem = std::string;

// `text` as a TOML basic string: quotes, backslashes and control characters escaped, so that
// no byte of a file can reach the terminal as a control sequence.
std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    // U+0080-U+009F (C2 80 to C2 9F in UTF-8) are control characters too.
    const bool c1 = byte == 0xc2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9f;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f || c1) {
      if (c1) byte = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// A key in a message: in single quotes when TOML allows it bare, else as a quoted TOML key.
std::string shown_key(std::string_view key) {
  // The test uses TOML's bare-key characters. For example, limit shows as 'limit', while "a b"
  // shows as a TOML basic string through quoted.
  const bool bare = !key.empty() && key.find_first_not_of(
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "abcdefghijklmnopqrstuvwxyz"
                                        "0123456789_-") == std::string_view::npos;
  if (!bare) return quoted(key);
  std::string out = "'";
  out += key;
  out += '\'';
  return out;
}

template <typename Value>
struct Choice {
  std::string_view name;
  Value value;
};

// These names match the possible values in option_table for the same options, so settings files
// and the command line accept the same words. The array order is the order of the "one of" list in
// messages.
constexpr Choice<OutputFormat> kFormats[] = {
    {"yaml", OutputFormat::yaml},         {"json", OutputFormat::json},
    {"sarif", OutputFormat::sarif},       {"github", OutputFormat::github},
    {"markdown", OutputFormat::markdown}, {"pytest", OutputFormat::pytest}};
constexpr Choice<DetailLevel> kDetails[] = {{"normal", DetailLevel::normal},
                                            {"verbose", DetailLevel::verbose},
                                            {"full", DetailLevel::full}};
constexpr Choice<Resolution> kResolutions[] = {{"names", Resolution::names},
                                               {"project", Resolution::project}};
constexpr Choice<TestReach> kTestReaches[] = {{"direct", TestReach::direct},
                                              {"transitive", TestReach::transitive}};

// Example: kResolutions gives: one of "names", "project".
template <typename Value, std::size_t N>
std::string one_of(const Choice<Value> (&choices)[N]) {
  std::string out = "one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out += ", ";
    out += '"';
    out += choices[i].name;
    out += '"';
  }
  return out;
}

// Reads a string that must be one of `choices` into the member.
template <auto Member, auto& Choices>
Problem read_choice(const toml::node& node, RunOptions& options) {
  if (const auto* text = node.as_string()) {
    for (const auto& choice : Choices) {
      if (text->get() == choice.name) {
        options.*Member = choice.value;
        return {};
      }
    }
  }
  return one_of(Choices);
}

// A positive integer, or nothing.
std::optional<std::uint64_t> positive(const toml::node& node) {
  // TOML integers are signed 64-bit. Zero and negatives give nothing, so the cast to unsigned
  // keeps the value. A float such as 5.0 is not an integer and is refused.
  const auto* number = node.as_integer();
  if (number == nullptr || number->get() < 1) return std::nullopt;
  return static_cast<std::uint64_t>(number->get());
}

// Follows the same rules as --base on the command line: non-empty, no leading '-', no "..".
// Setting base_explicit keeps the run from looking for another base.
Problem read_base(const toml::node& node, RunOptions& options) {
  const auto* text = node.as_string();
  if (text == nullptr || text->get().empty()) return "a revision (a non-empty string)";
  if (text->get().front() == '-') return "a revision that does not begin with '-'";
  if (text->get().find("..") != std::string::npos)
    return "a revision, not " + quoted(text->get()) + " (" + kRangeInRevision + ")";
  options.base = text->get();
  options.base_explicit = true;
  return {};
}

Problem read_limit(const toml::node& node, RunOptions& options) {
  // Integers are tried first. A string is accepted only when parse_limit reads it as all, so "5"
  // written as a string is refused.
  if (auto count = positive(node)) {
    options.limit = ItemLimit{false, *count};
    return {};
  }
  if (const auto* text = node.as_string()) {
    auto parsed = parse_limit(text->get());
    if (auto* limit = std::get_if<ItemLimit>(&parsed); limit != nullptr && limit->all) {
      options.limit = *limit;
      return {};
    }
  }
  return "a positive integer or \"all\"";
}

Problem read_caller_preview_limit(const toml::node& node, RunOptions& options) {
  auto count = positive(node);
  if (!count) return "a positive integer";
  options.caller_preview_limit = *count;
  return {};
}

Problem read_allow_parse_errors(const toml::node& node, RunOptions& options) {
  const auto* flag = node.as_boolean();
  if (flag == nullptr) return "true or false";
  options.allow_parse_errors = flag->get();
  return {};
}

// Calls `each` with every string of an array; the first problem (naming the item) ends it.
template <typename Fn>
Problem for_each_string(const toml::node& node, std::string_view what, Fn each) {
  // A value that is not an array, or any item that is not a string, gives "a list of" followed by
  // what.
  const auto* array = node.as_array();
  if (array == nullptr) return "a list of " + std::string(what);
  for (const toml::node& item : *array) {
    const auto* text = item.as_string();
    if (text == nullptr) return "a list of " + std::string(what);
    if (text->get().find('\0') != std::string::npos) return std::string(what) + " without NUL";
    Problem problem = each(text->get());
    if (!problem.empty()) return problem;
  }
  return {};
}

// Folders relative to the top level, stored as their components joined by "/" ("." parts
// dropped, so "./src/" is src and "." the top level itself).
Problem read_source_roots(const toml::node& node, RunOptions& options) {
  // Roots collect into a local vector and replace options.source_roots only when every item
  // passes, so a bad item never leaves a partial list.
  std::vector<std::string> roots;
  Problem problem =
      for_each_string(node, "repository-relative folders", [&](const std::string& text) {
        const Problem bad = "repository-relative folders, not " + quoted(text);
        // Empty and absolute paths are refused, and so is ".." in any component. For example,
        // "./src/" becomes src, "." becomes the empty text for the top level, and "src/../lib" is
        // refused.
        if (text.empty() || text.front() == '/') return bad;
        std::string root;
        for (std::string_view component : path_components(text)) {
          if (component == "..") return bad;
          if (component == ".") continue;
          if (!root.empty()) root += '/';
          root += component;
        }
        roots.push_back(std::move(root));
        return Problem{};
      });
  if (problem.empty()) options.source_roots = std::move(roots);
  return problem;
}

Problem read_exclude(const toml::node& node, RunOptions& options) {
  // The pattern count is checked before any item is read.
  if (const auto* array = node.as_array(); array != nullptr && array->size() > kMaxExcludePatterns)
    return "at most " + std::to_string(kMaxExcludePatterns) + " patterns, not " +
           std::to_string(array->size());
  std::vector<std::string> patterns;
  Problem problem = for_each_string(node, "patterns", [&](const std::string& text) {
    // Refuses "", "/" and "//", which contain no character other than '/'.
    if (text.find_first_not_of('/') == std::string::npos) return Problem{"non-empty patterns"};
    if (text.size() > kMaxPatternBytes) {
      return "patterns of at most " + std::to_string(kMaxPatternBytes) + " bytes, not one of " +
             std::to_string(text.size());
    }
    if (text.front() == '!')
      return "patterns without a leading '!' (negation is not supported), not " + quoted(text);
    patterns.push_back(text);
    return Problem{};
  });
  if (problem.empty()) options.exclude = std::move(patterns);
  return problem;
}

Problem read_resolution(const toml::node& node, RunOptions& options) {
  Problem problem = read_choice<&RunOptions::resolution, kResolutions>(node, options);
  // Marked explicit only when the value was accepted. When a command-line option overrides the
  // key, the flag lands in scratch instead.
  if (problem.empty()) options.resolution_explicit = true;
  return problem;
}

// One key of the table: its name, the command-line options that override it, and its reader.
struct SettingKey {
  std::string_view name;
  std::vector<OptionId> overridden_by;
  Problem (*read)(const toml::node&, RunOptions&);
};

// The order here is the order of the known-keys list in messages. format is also overridden by
// --json and detail by --verbose, because those flags are shorthands. source-roots and exclude
// have no command-line option, so nothing overrides them.
const std::vector<SettingKey>& setting_keys() {
  static const std::vector<SettingKey> keys = {
      {"base", {OptionId::base}, read_base},
      {"format", {OptionId::format, OptionId::json}, read_choice<&RunOptions::format, kFormats>},
      {"detail", {OptionId::detail, OptionId::verbose}, read_choice<&RunOptions::detail, kDetails>},
      {"limit", {OptionId::limit}, read_limit},
      {"caller-preview-limit", {OptionId::caller_preview_limit}, read_caller_preview_limit},
      {"allow-parse-errors", {OptionId::allow_parse_errors}, read_allow_parse_errors},
      {"source-roots", {}, read_source_roots},
      {"exclude", {}, read_exclude},
      {"resolution", {OptionId::resolution}, read_resolution},
      {"test-reach", {OptionId::test_reach}, read_choice<&RunOptions::test_reach, kTestReaches>},
  };
  return keys;
}

bool overridden(const SettingKey& key, const RunOptions& options) {
  // A RANGE gives the base as well.
  if (key.read == read_base && options.base_explicit) return true;
  for (OptionId id : key.overridden_by)
    if (options.given.count(id) > 0) return true;
  return false;
}

// Gives shown:line. Only parse errors add a column.
std::string at(const std::string& shown, const toml::source_region& where) {
  return shown + ":" + std::to_string(where.begin.line);
}

std::string known_keys() {
  std::string out;
  for (const SettingKey& key : setting_keys()) {
    if (!out.empty()) out += ", ";
    out += key.name;
  }
  return out;
}

}  // namespace

// Runs in this order: size limit, depth scan, parse, locate tool.velquorin, then read each key.
// The depth scan comes before parsing because the library recurses once per dotted part. A file
// with no tool or no tool.velquorin table applies nothing. The first problem stops the run, but
// keys read before it have already changed options.
Status apply_settings(RunOptions& options, std::string_view text, const std::string& shown) {
  if (text.size() > kMaxSettingsBytes)
    return Error{"settings file " + shown + " is larger than 1 MiB", {}};
  if (const auto line = line_of_deep_key(text)) {
    return Error{shown + ":" + std::to_string(*line) + ": a key or table header has more than " +
                     std::to_string(kMaxKeyParts) + " dotted parts",
                 {}};
  }
  toml::table document;
  try {
    document = toml::parse(text);
  } catch (const toml::parse_error& error) {
    // The library's text ("Error while parsing ...") in the lower case of the program's own; it
    // may quote bytes of the file, so its control characters are escaped.
    std::string description(error.description());
    // Lowercases only an ASCII capital first letter.
    if (!description.empty() && description.front() >= 'A' && description.front() <= 'Z')
      description.front() = static_cast<char>(description.front() - 'A' + 'a');
    // Builds "shown:line:column: invalid TOML: description", with the description passed through
    // shown_path.
    return Error{at(shown, error.source()) + ":" + std::to_string(error.source().begin.column) +
                     ": invalid TOML: " + shown_path(description),
                 {}};
  }
  const toml::node* tool = document.get("tool");
  if (tool == nullptr) return ok_status();
  if (!tool->is_table()) return Error{at(shown, tool->source()) + ": tool must be a table", {}};
  const toml::node* table = tool->as_table()->get("velquorin");
  if (table == nullptr) return ok_status();
  if (!table->is_table())
    return Error{at(shown, table->source()) + ": tool.velquorin must be a table", {}};

  // Each entry is matched against every known name. An unknown key fails at once with the list of
  // known keys.
  for (auto&& [name, value] : *table->as_table()) {
    const SettingKey* key = nullptr;
    for (const SettingKey& candidate : setting_keys())
      if (candidate.name == name.str()) key = &candidate;
    if (key == nullptr) {
      return Error{at(shown, name.source()) + ": unknown key " + shown_key(name.str()) + " in " +
                       std::string(kSettingsTable) + " (known keys: " + known_keys() + ")",
                   {}};
    }
    // A value the command line overrides is still checked, into a scratch copy.
    RunOptions scratch;
    // A value that the command line overrides is still validated, but into scratch, so options
    // keeps the command-line choice. An invalid overridden value still fails.
    const Problem problem = key->read(value, overridden(*key, options) ? scratch : options);
    if (!problem.empty()) {
      return Error{at(shown, value.source()) + ": invalid value for '" + std::string(key->name) +
                       "' in " + std::string(kSettingsTable) + ": expected " + problem,
                   {}};
    }
  }
  // Runs after all keys are read. For example, test-reach = "transitive" together with resolution
  // = "names" is an error. With no explicit resolution, settle_test_reach switches the run to
  // project.
  if (std::string reach = settle_test_reach(options); !reach.empty())
    return Error{shown + ": " + reach, {}};
  return ok_status();
}

}  // namespace velquorin
