// Scanning TOML text for runs of dotted parts, skipping comments and the insides of strings.
#include "cli/key_depth.hpp"

namespace velquorin {

namespace {

bool is_bare(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '+';
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The scan's position: where it is in the text and on which line.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;
  std::size_t line = 1;

  bool done() const { return at >= text.size(); }
  bool starts(std::string_view what) const { return text.substr(at, what.size()) == what; }
  void advance() {
    if (text[at] == '\n') ++line;
    ++at;
  }
};

// Moves past the string that opens at the cursor (basic, literal, or either multi-line form).
void skip_string(Cursor& cursor) {
  const char quote = cursor.text[cursor.at];
  const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
  const bool multi_line = cursor.starts(triple);
  const std::size_t opening = multi_line ? 3 : 1;
  for (std::size_t i = 0; i < opening; ++i)
    cursor.advance();
  while (!cursor.done()) {
    const char c = cursor.text[cursor.at];
    if (c == '\\' && quote == '"') {
      cursor.advance();
      if (!cursor.done()) cursor.advance();
      continue;
    }
    if (multi_line ? cursor.starts(triple) : c == quote) {
      for (std::size_t i = 0; i < opening; ++i)
        cursor.advance();
      // Up to two more quotes may close a multi-line string ("""a"""").
      for (int i = 0; multi_line && i < 2 && !cursor.done() && cursor.text[cursor.at] == quote; ++i)
        cursor.advance();
      return;
    }
    // A one-line string ends at the line's end, closed or not.
    if (!multi_line && c == '\n') return;
    cursor.advance();
  }
}

// Moves past one part (a bare word or a string) at the cursor; false when there is none.
bool skip_part(Cursor& cursor) {
  if (cursor.done()) return false;
  const char c = cursor.text[cursor.at];
  if (c == '"' || c == '\'') {
    skip_string(cursor);
    return true;
  }
  if (!is_bare(c)) return false;
  while (!cursor.done() && is_bare(cursor.text[cursor.at]))
    cursor.advance();
  return true;
}

void skip_blanks(Cursor& cursor) {
  while (!cursor.done() && is_blank(cursor.text[cursor.at]))
    cursor.advance();
}

}  // namespace

std::optional<std::size_t> line_of_deep_key(std::string_view text, std::size_t max_parts) {
  Cursor cursor{text};
  while (!cursor.done()) {
    const char c = cursor.text[cursor.at];
    if (c == '#') {
      while (!cursor.done() && cursor.text[cursor.at] != '\n')
        cursor.advance();
      continue;
    }
    const std::size_t line = cursor.line;
    if (!skip_part(cursor)) {
      cursor.advance();
      continue;
    }
    std::size_t parts = 1;
    while (true) {
      skip_blanks(cursor);
      if (cursor.done() || cursor.text[cursor.at] != '.') break;
      cursor.advance();
      skip_blanks(cursor);
      if (!skip_part(cursor)) break;
      if (++parts > max_parts) return line;
    }
  }
  return std::nullopt;
}

}  // namespace velquorin
