// A scan of TOML text for keys and table headers with too many dotted parts, made before the
// TOML library reads the text (it recurses once per part).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velquorin {

// The most dotted parts a key or table header of a settings file may have.
inline constexpr std::size_t kMaxKeyParts = 64;

// The 1-based line of the first run of more than `max_parts` parts joined by dots (bare
// words or quoted strings, blanks around the dots allowed) outside comments and strings, or
// nothing. Every key and table header is such a run; values that are not keys never have
// more than a few parts.
std::optional<std::size_t> line_of_deep_key(std::string_view text,
                                            std::size_t max_parts = kMaxKeyParts);

}  // namespace velquorin
