// Fuzzes the reading of a [tool.velquorin] settings table: any bytes give options or one error
// line naming the file, and no text of a bad file reaches the message as a control character.
// The input's first two lines, when short, are also an exclude pattern and a path: the
// compiled matcher must agree with a plain recursive one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/settings.hpp"
#include "fuzz_check.hpp"
#include "git/excluded_paths.hpp"
#include "reference_wildmatch.hpp"

namespace {

// A path git could list: no empty component, no NUL.
bool listable(std::string_view path) {
  return !path.empty() && path.front() != '/' && path.back() != '/' &&
         path.find("//") == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

void check_pattern(std::string_view text) {
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return;
  const std::string_view pattern = text.substr(0, first_end);
  std::string_view path = text.substr(first_end + 1);
  path = path.substr(0, path.find('\n'));
  // The reference takes exponential time on long inputs.
  if (pattern.size() > 16 || path.size() > 24 || !listable(path) ||
      pattern.find('\0') != std::string_view::npos)
    return;
  // Patterns whose leading or trailing slashes a .gitignore reads differently from the settings.
  if (pattern.substr(0, 2) == "//" ||
      (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == "//"))
    return;
  const velquorin::ExcludeSet set = velquorin::compile_excludes({std::string(pattern)});
  FUZZ_CHECK(velquorin::is_excluded(set, path) == reference::excludes(pattern, path),
             "exclude matcher disagrees with the reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_pattern(text);
  velquorin::RunOptions options;
  velquorin::Status status = velquorin::apply_settings(options, text, "pyproject.toml");
  if (!status) {
    const std::string& message = status.error().message;
    FUZZ_CHECK(message.rfind("pyproject.toml:", 0) == 0, "error does not name the file");
    for (char c : message)
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "control character in error");
    return 0;
  }
  FUZZ_CHECK(options.limit.all || options.limit.count >= 1, "limit below one");
  FUZZ_CHECK(options.caller_preview_limit >= 1, "caller preview limit below one");
  FUZZ_CHECK(options.base.empty() || options.base.front() != '-', "base reads as an option");
  for (const std::string& root : options.source_roots)
    FUZZ_CHECK(root.empty() || (root.front() != '/' && root.find('\0') == std::string::npos),
               "source root not repository-relative");
  for (const std::string& pattern : options.exclude)
    FUZZ_CHECK(pattern.find_first_not_of('/') != std::string::npos && pattern.front() != '!',
               "empty or negated pattern");
  return 0;
}
