// Paths and foreign message texts, readable and with their control characters escaped, for
// standard error.
#include "core/shown_path.hpp"

#include "core/text.hpp"

namespace velquorin {

namespace {

std::string shown(std::string_view text, bool keep_line_feeds) {
  const std::string readable = decode_utf8_lossy(text);
  std::string out;
  out.reserve(readable.size());
  for_each_shown_piece(readable, keep_line_feeds, [&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace

std::string shown_path(std::string_view path) {
  return shown(path, false);
}

std::string shown_message_text(std::string_view text) {
  return shown(text, true);
}

}  // namespace velquorin
