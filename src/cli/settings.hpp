// Project settings: the [tool.velquorin] table of a TOML file fills in the options that the
// command line left at their defaults.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "core/error.hpp"

namespace velquorin {

// The settings table's name, as messages show it.
inline constexpr std::string_view kSettingsTable = "[tool.velquorin]";

// The largest settings file read, in bytes.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// The most patterns `exclude` may list, and the longest one, in bytes.
inline constexpr std::size_t kMaxExcludePatterns = 10000;
inline constexpr std::size_t kMaxPatternBytes = 1024;

// Applies the [tool.velquorin] table of the TOML document `text` to `options`, except for the
// options the command line gave (`options.given`, a RANGE for the base). `shown` names the file
// in messages. A document without the table changes nothing. Fails with a message naming the
// file, the line and the key when the document is not TOML or the table holds an unknown key
// or a value of the wrong type, whether or not the command line overrides it; also when the
// text is larger than kMaxSettingsBytes or holds a key or table header of too many dotted
// parts (checked before the TOML library reads it).
Status apply_settings(RunOptions& options, std::string_view text, const std::string& shown);

// The settings file of the run applied to `options`: the file `--config` names, else
// pyproject.toml at the top of `options.repo` if there is one; none with `--no-config`. Either
// must be a regular file (the repository's may not be a symbolic link either): a pipe, device
// or folder is refused at once, without reading. Errors are those of apply_settings, and a file
// that cannot be read; the file's name in them has its control characters escaped.
Status apply_settings_file(RunOptions& options);

}  // namespace velquorin
