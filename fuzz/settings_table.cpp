// Fuzzes the reading of a [tool.velquorin] settings table: any bytes give options or one error
// line naming the file, and no text of a bad file reaches the message as a control character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/settings.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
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
