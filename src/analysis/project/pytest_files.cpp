// Reads the python_files setting out of pytest's ini-style files and out of pyproject.toml (a
// line scan of its pytest table, which is all that setting needs), and matches file names the
// way pytest does.
#include "analysis/project/pytest_files.hpp"

#include <utility>

namespace velquorin {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_space(text.back()))
    text.remove_suffix(1);
  return text;
}

// The lines of `text`, each without its line break.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Appends the whitespace-separated words of `text`, quotes taken off.
void append_words(std::string_view text, std::vector<std::string>& out) {
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_space(text[at]))
      ++at;
    std::size_t end = at;
    while (end < text.size() && !is_space(text[end]))
      ++end;
    std::string_view word = text.substr(at, end - at);
    if (word.size() >= 2 && (word.front() == '"' || word.front() == '\'') &&
        word.back() == word.front())
      word = word.substr(1, word.size() - 2);
    if (!word.empty()) out.emplace_back(word);
    at = end;
  }
}

// Whether the header line `content` ("[name]") opens the section `section`.
bool opens_section(std::string_view content, std::string_view section) {
  const std::size_t close = content.find(']');
  return close != std::string_view::npos && trim(content.substr(1, close - 1)) == section;
}

// What a scan found: nothing without the section, the defaults when it sets no patterns.
std::optional<std::vector<std::string>> scanned(bool found_section,
                                                std::vector<std::string> patterns) {
  if (!found_section) return std::nullopt;
  if (patterns.empty()) return default_pytest_patterns();
  return patterns;
}

// python_files of the section `section` of an ini-style file; nothing when the file has no such
// section. A value goes on over the indented lines that follow it.
std::optional<std::vector<std::string>> ini_patterns(std::string_view text,
                                                     std::string_view section) {
  bool in_section = false;
  bool found_section = false;
  bool in_value = false;
  std::vector<std::string> patterns;
  for (std::string_view line : lines_of(text)) {
    const std::string_view content = trim(line);
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    if (in_value && is_space(line.front())) {
      append_words(content, patterns);
      continue;
    }
    in_value = false;
    if (content.front() == '[') {
      in_section = opens_section(content, section);
      found_section = found_section || in_section;
      continue;
    }
    if (!in_section) continue;
    const std::size_t separator = content.find_first_of("=:");
    if (separator == std::string_view::npos || trim(content.substr(0, separator)) != "python_files")
      continue;
    patterns.clear();
    in_value = true;
    append_words(content.substr(separator + 1), patterns);
  }
  return scanned(found_section, std::move(patterns));
}

// The quoted strings of `text`, in order.
void append_strings(std::string_view text, std::vector<std::string>& out) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char quote = text[at];
    if (quote == '#') return;
    if (quote != '"' && quote != '\'') {
      ++at;
      continue;
    }
    const std::size_t end = text.find(quote, at + 1);
    if (end == std::string_view::npos) return;
    out.emplace_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
}

// python_files of [tool.pytest.ini_options]: a string of patterns or an array of them.
std::optional<std::vector<std::string>> pyproject_patterns(std::string_view text) {
  bool in_section = false;
  bool found_section = false;
  bool in_array = false;
  std::vector<std::string> patterns;
  for (std::string_view line : lines_of(text)) {
    std::string_view content = trim(line);
    if (in_array) {
      const std::size_t close = content.find(']');
      append_strings(content.substr(0, close), patterns);
      in_array = close == std::string_view::npos;
      continue;
    }
    if (content.empty() || content.front() == '#') continue;
    if (content.front() == '[') {
      in_section = opens_section(content, "tool.pytest.ini_options");
      found_section = found_section || in_section;
      continue;
    }
    if (!in_section) continue;
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = trim(content.substr(0, equals));
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front())
      key = key.substr(1, key.size() - 2);
    if (key != "python_files") continue;
    patterns.clear();
    const std::string_view value = trim(content.substr(equals + 1));
    if (!value.empty() && value.front() == '[') {
      const std::size_t close = value.find(']');
      append_strings(value.substr(1, close == std::string_view::npos ? close : close - 1),
                     patterns);
      in_array = close == std::string_view::npos;
    } else {
      std::vector<std::string> strings;
      append_strings(value, strings);
      for (const std::string& words : strings)
        append_words(words, patterns);
    }
  }
  return scanned(found_section, std::move(patterns));
}

}  // namespace

std::vector<std::string> default_pytest_patterns() {
  return {"test_*.py", "*_test.py"};
}

std::optional<std::vector<std::string>> pytest_config_patterns(std::string_view name,
                                                               std::string_view text) {
  if (name == "pytest.ini" || name == ".pytest.ini") {
    // pytest takes these files whatever they hold.
    auto patterns = ini_patterns(text, "pytest");
    return patterns ? std::move(patterns) : default_pytest_patterns();
  }
  if (name == "pyproject.toml") return pyproject_patterns(text);
  if (name == "tox.ini") return ini_patterns(text, "pytest");
  if (name == "setup.cfg") return ini_patterns(text, "tool:pytest");
  return std::nullopt;
}

PytestFiles compile_pytest_files(const std::vector<std::string>& patterns) {
  PytestFiles out;
  for (const std::string& pattern : patterns) {
    if (pattern.find('/') == std::string::npos) {
      out.names.push_back(compile_glob(pattern));
    } else {
      out.paths.push_back(compile_glob(pattern.starts_with('/') ? pattern : "**/" + pattern));
    }
  }
  return out;
}

bool collected_by_pytest(const PytestFiles& files, std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view file_name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const Glob& glob : files.names)
    if (glob_matches(glob, file_name)) return true;
  for (const Glob& glob : files.paths)
    if (glob_matches(glob, path)) return true;
  return false;
}

}  // namespace velquorin
