/*
 * Text helpers on UTF-8 bytes: decode_utf8_at reads one code point strictly, and trimming,
 * whitespace splitting, validation and lossy conversion step through text with it, so malformed
 * bytes count as content. Line and NUL splitting work on raw bytes.
 */
#include "core/text.hpp"

namespace velquorin {

// Exactly Unicode's White_Space code points, with U+2000 to U+200A given as the range below.
bool is_unicode_whitespace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Needs pos < s.size(), because the first byte is read unchecked. On failure pos moves past a bad
// lead byte, or onto the first bad continuation byte without consuming it.
bool decode_utf8_at(std::string_view s, std::size_t& pos, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    out = b0;
    ++pos;
    return true;
  }
  std::size_t need;
  char32_t cp;
  // lo and hi bound only the first continuation byte: E0 needs A0 or more and F0 needs 90 or more
  // (no overlong forms), ED stops at 9F (no surrogates) and F4 stops at 8F (nothing above
  // U+10FFFF).
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF never start a valid sequence.
    ++pos;
    return false;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 0; k < need; ++k, ++i) {
    if (i >= s.size()) {
      pos = i;
      return false;
    }
    unsigned char b = byte(i);
    if (b < lo || b > hi) {
      // Leaving pos on the bad byte lets the caller decode it afresh: in E2 41, the 41 is then
      // read as "A".
      pos = i;
      return false;
    }
    lo = 0x80;
    hi = 0xBF;
    // For E2 82 AC, cp starts at 0x2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  out = cp;
  return true;
}

namespace {

// Decodes the code point that ends right before `end`, if it is well formed.
bool decode_utf8_before(std::string_view s, std::size_t end, std::size_t& start, char32_t& out) {
  // Steps back at most four bytes to a non-continuation byte, and accepts it only if its sequence
  // ends exactly at `end`.
  std::size_t i = end;
  std::size_t back = 0;
  while (i > 0 && back < 4) {
    --i;
    ++back;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
  }
  std::size_t pos = i;
  char32_t c;
  if (decode_utf8_at(s, pos, c) && pos == end) {
    start = i;
    out = c;
    return true;
  }
  return false;
}

}  // namespace

std::string_view trim_ws(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t pos = begin;
    char32_t c;
    if (!decode_utf8_at(text, pos, c) || !is_unicode_whitespace(c)) break;
    begin = pos;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start;
    char32_t c;
    if (!decode_utf8_before(text, end, start, c) || start < begin || !is_unicode_whitespace(c))
      break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_ws(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // piece is the start of the current non-whitespace run, and npos between runs: "\t a  b\n" gives
  // ["a", "b"], and blank text gives none.
  std::size_t piece = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t at = pos;
    char32_t c;
    bool ok = decode_utf8_at(text, pos, c);
    if (ok && is_unicode_whitespace(c)) {
      if (piece != std::string_view::npos) out.push_back(text.substr(piece, at - piece));
      piece = std::string_view::npos;
    } else if (piece == std::string_view::npos) {
      piece = at;
    }
  }
  if (piece != std::string_view::npos) out.push_back(text.substr(piece));
  return out;
}

std::string normalize_ws(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::string_view piece : split_ws(text)) {
    if (!out.empty()) out.push_back(' ');
    out.append(piece);
  }
  return out;
}

bool is_blank(std::string_view text) {
  return trim_ws(text).empty();
}

std::vector<std::string_view> split_nul_fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // An empty field between NULs is kept, but a trailing NUL adds none: "a\0\0b\0" gives ["a", "",
  // "b"].
  while (pos < text.size()) {
    const std::size_t nul = text.find('\0', pos);
    if (nul == std::string_view::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, nul - pos));
    pos = nul + 1;
  }
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    std::size_t end = nl;
    // One CR before each LF is dropped, and a final LF adds no empty line: "a\r\nb\n" gives ["a",
    // "b"].
    if (end > pos && text[end - 1] == '\r') --end;
    out.push_back(text.substr(pos, end - pos));
    pos = nl + 1;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  char32_t c;
  while (pos < bytes.size()) {
    if (!decode_utf8_at(bytes, pos, c)) return false;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  char32_t c;
  while (pos < bytes.size()) {
    std::size_t at = pos;
    if (decode_utf8_at(bytes, pos, c)) {
      out.append(bytes.substr(at, pos - at));
    } else {
      // Each failed decode emits one U+FFFD: "\xE2\x82A" becomes U+FFFD then "A", since the
      // decoder stops at the A.
      out.append("\xEF\xBF\xBD");
    }
  }
  return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    // An empty `from` matches nothing, so the text comes back unchanged. Matches do not overlap,
    // because the search resumes after each: ("aaa", "aa", "b") gives "ba".
    std::size_t hit = from.empty() ? std::string_view::npos : text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace velquorin
