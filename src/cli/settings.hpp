// Project settings: the [tool.velquorin] table of a TOML file fills in the options that the
// command line left at their defaults.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "core/error.hpp"

namespace velquorin {

// The settings table's name, as messages show it.
inline constexpr std::string_view kSettingsTable = "[tool.velquorin]";

// Applies the [tool.velquorin] table of the TOML document `text` to `options`, except for the
// options the command line gave (`options.given`, a RANGE for the base). `shown` names the file
// in messages. A document without the table changes nothing. Fails with a message naming the
// file, the line and the key when the document is not TOML or the table holds an unknown key
// or a value of the wrong type, whether or not the command line overrides it.
Status apply_settings(RunOptions& options, std::string_view text, const std::string& shown);

// The settings file of the run applied to `options`: the file `--config` names, else
// pyproject.toml at the top of `options.repo` if there is one; none with `--no-config`. The
// repository's file must be a regular file (not a symbolic link). Errors are those of
// apply_settings, and a file that cannot be read.
Status apply_settings_file(RunOptions& options);

}  // namespace velquorin
