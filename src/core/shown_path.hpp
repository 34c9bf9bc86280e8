// How paths (and other untrusted texts) appear in messages on standard error: control
// characters become visible escapes, so a file name cannot drive the terminal or forge lines.
#pragma once

#include <string>
#include <string_view>

namespace velquorin {

// Hands `text` to `sink` piece by piece (each a std::string_view), allocating nothing: every
// control character (U+0000-U+001F, U+007F, U+0080-U+009F) as a backslash, "x" and two
// lowercase hex digits of its code point, a line feed too unless `keep_line_feeds`; all other
// bytes unchanged.
template <typename Sink>
void for_each_shown_piece(std::string_view text, bool keep_line_feeds, Sink&& sink) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    unsigned code = 0x100;
    std::size_t width = 1;
    if (byte < 0x20 || byte == 0x7f) {
      code = byte;
    } else if (byte == 0xc2 && i + 1 < text.size()) {
      // U+0080-U+009F are C2 80 to C2 9F in UTF-8.
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        code = next;
        width = 2;
      }
    }
    if (code == 0x100 || (code == '\n' && keep_line_feeds)) continue;
    if (i > plain) sink(text.substr(plain, i - plain));
    const char escape[4] = {'\\', 'x', kHex[code >> 4], kHex[code & 0xf]};
    sink(std::string_view(escape, sizeof escape));
    i += width - 1;
    plain = i + 1;
  }
  if (plain < text.size()) sink(text.substr(plain));
}

// `path` with invalid UTF-8 replaced and its control characters escaped (a tab as "\x09", a
// newline as "\x0a").
std::string shown_path(std::string_view path);

// A message text from another program (git's standard error, which may quote paths): shown as
// in shown_path, line feeds kept.
std::string shown_message_text(std::string_view text);

}  // namespace velquorin
