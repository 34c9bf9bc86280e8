// Paths and foreign message texts with their control characters escaped for standard error.
#include "core/shown_path.hpp"

namespace velquorin {

namespace {

std::string shown(std::string_view text, bool keep_line_feeds) {
  std::string out;
  out.reserve(text.size());
  for_each_shown_piece(text, keep_line_feeds, [&out](std::string_view piece) { out += piece; });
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
