// Chooses how a text is written as a YAML scalar so that it always reads back as a string.
#pragma once

#include <string_view>

namespace velquorin {

enum class YamlTextStyle {
  double_quoted,  // holds U+0085, U+2028 or U+2029, which the emitter then writes as escapes
  literal,        // holds a line break
  single_quoted,  // would read back as null, a boolean or a number, or looks like one
  emitter_choice  // plain where the emitter allows it, else quoted by the emitter
};

// True when a YAML reader could take `text`, written plain, for something other than a string:
// core-schema null, booleans, integers (optional sign; 0x, 0o and 0b prefixes) and floats
// (optional sign; .inf and .nan forms), and digit runs with a leading zero such as "007".
bool reads_back_as_non_string(std::string_view text);

// True when `text` holds U+0085, U+2028 or U+2029: YAML 1.1 readers take them for line breaks,
// YAML 1.2 readers for ordinary characters, so only their escapes read back alike everywhere.
bool holds_unicode_line_break(std::string_view text);

YamlTextStyle yaml_text_style(std::string_view text);

}  // namespace velquorin
