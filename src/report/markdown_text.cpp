// Escaping of texts for the Markdown review and its Mermaid graph.
#include "report/markdown_text.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace velquorin {

namespace {

// Each escaper below writes this in place of a control byte; it is the three-byte UTF-8 form of
// the replacement character.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// "@" followed by a zero-width space: a path such as "@team/x.py" mentions nobody.
constexpr std::string_view kUnlinkedAt = "@\xE2\x80\x8B";

bool is_control(unsigned char byte) {
  // Covers bytes 0x00-0x1F and DEL, so tab, CR and LF are replaced too and cannot break a table
  // row, a code span or a label.
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string shorten_text(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // Example: "aé" (61 C3 A9) with max_bytes 2 starts at byte A9, a continuation byte, backs off to
  // end 1 and yields "a…"; a limit of 0 yields just "…".
  std::size_t end = max_bytes;
  // Back off over UTF-8 continuation bytes so that no character is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  std::string out(text.substr(0, end));
  out += "\xE2\x80\xA6";  // …
  return out;
}

std::string markdown_text(std::string_view text) {
  static constexpr std::string_view kEscaped = "\\`*_{}[]()#!|~>$";
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Entities and the mention break are chosen before the backslash check, so "<", "&" and "@"
    // are never also backslash-escaped.
    if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '@') {
      out += kUnlinkedAt;
    } else if (is_control(byte)) {
      out += kReplacement;
    } else {
      // Example: "a_b|c" becomes "a\_b\|c", so neither emphasis nor a table cell border starts.
      if (kEscaped.find(c) != std::string_view::npos) out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control(byte)) {
      out += kReplacement;
    } else if (c == '@') {
      out += kUnlinkedAt;
    } else if (c < 0x7F && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') &&
               !(c >= '0' && c <= '9') && c != ' ' && c != '/' && c != ',' && c != '-' &&
               c != '.' && c != ':' && c != '(' && c != ')') {
      // Every other ASCII punctuation as a numeric entity: no tag, no entity, no Markdown.
      out.append("&#").append(std::to_string(byte)).push_back(';');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string code_span(std::string_view text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  std::string clean;
  clean.reserve(text.size());
  for (const char c : text) {
    // run counts the current stretch of backticks and resets on any other byte; for "a``b`"
    // longest ends at 2, giving a fence of three backticks.
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
    if (is_control(static_cast<unsigned char>(c))) {
      clean += kReplacement;
    } else {
      clean.push_back(c);
    }
  }
  const std::string fence(longest + 1, '`');
  // Padding keeps a backtick at either end from joining the fence; empty text gets no padding and
  // yields "``".
  const bool pad = !clean.empty() && (clean.front() == '`' || clean.back() == '`' ||
                                      clean.front() == ' ' || clean.back() == ' ');
  std::string out = fence;
  if (pad) out.push_back(' ');
  out += clean;
  if (pad) out.push_back(' ');
  out += fence;
  return out;
}

std::string mermaid_label(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == ' ' || c == '.' || c == '_' || c == '/' || c == ':' || c == '(' ||
                       c == ')' || c == '+' || c == '-';
    if (plain) {
      out.push_back(c);
      ++pos;
      continue;
    }
    // Any other character is read as one UTF-8 code point, and pos advances only inside
    // decode_utf8_at here; an undecodable sequence or a control character is written as 65533.
    char32_t code = 0xFFFD;
    if (!decode_utf8_at(text, pos, code)) code = 0xFFFD;
    if (code < 0x20 || code == 0x7F) code = 0xFFFD;
    // Example: a double quote becomes "#34;" and a tab "#65533;".
    out.push_back('#');
    out.append(std::to_string(static_cast<std::uint32_t>(code))).push_back(';');
  }
  return out;
}

}  // namespace velquorin
