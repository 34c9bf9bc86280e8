// Fast paths of the whitespace helpers for the hot extraction loops: plain ASCII text is
// handled byte by byte, anything else goes to the full Unicode helpers with the same results.
#pragma once

#include <string>
#include <string_view>

#include "core/text.hpp"

namespace velquorin {

inline bool is_ascii_whitespace(unsigned char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

// The same as trim_ws(text).
inline std::string_view trim_fast(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    auto c = static_cast<unsigned char>(text[begin]);
    if (c >= 0x80) return trim_ws(text);
    if (!is_ascii_whitespace(c)) break;
    ++begin;
  }
  while (end > begin) {
    auto c = static_cast<unsigned char>(text[end - 1]);
    if (c >= 0x80) return trim_ws(text);
    if (!is_ascii_whitespace(c)) break;
    --end;
  }
  return text.substr(begin, end - begin);
}

// The same as normalize_ws(text).
inline std::string normalize_fast(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return normalize_ws(text);
  }
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_whitespace(static_cast<unsigned char>(text[i])))
      ++i;
    if (i == text.size()) break;
    std::size_t start = i;
    while (i < text.size() && !is_ascii_whitespace(static_cast<unsigned char>(text[i])))
      ++i;
    if (!out.empty()) out += ' ';
    out.append(text.substr(start, i - start));
  }
  return out;
}

}  // namespace velquorin
