// Text helpers shared by every subsystem: Unicode whitespace trimming and normalisation,
// line splitting of git output, and UTF-8 validation and lenient decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquorin {

// True for the characters of the Unicode White_Space property.
bool is_unicode_whitespace(char32_t c);

// `text` without leading and trailing Unicode whitespace.
std::string_view trim_ws(std::string_view text);

// `text` split at runs of Unicode whitespace; no empty pieces.
std::vector<std::string_view> split_ws(std::string_view text);

// `text` split at runs of Unicode whitespace and rejoined with single spaces.
std::string normalize_ws(std::string_view text);

// True when `text` is empty or holds only Unicode whitespace.
bool is_blank(std::string_view text);

// Lines of git output: a line ends at "\n", a "\r" right before it is dropped too, and a last
// line without terminator counts. An empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// Fields of git's NUL-separated output (-z): each ends at a NUL byte, kept exactly as they
// are (an empty field between two NULs counts); a last field without terminator counts unless
// it is empty. An empty text has no fields.
std::vector<std::string_view> split_nul_fields(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

// Decodes `bytes` as UTF-8, replacing each maximal ill-formed subpart with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Decodes one code point at `pos` (advancing it); returns false on an ill-formed sequence,
// leaving `pos` after the maximal ill-formed subpart.
bool decode_utf8_at(std::string_view bytes, std::size_t& pos, char32_t& out);

bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);

// Replaces every non-overlapping occurrence of `from`, left to right.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace velquorin
