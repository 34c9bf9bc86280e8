/*
 * Builds cause chains and prints them: wrap flattens an inner error into the outer error's cause
 * list, and format_error renders the message and then the causes.
 */
#include "core/error.hpp"

#include <cstdio>

namespace velquorin {

Error Error::wrap(std::string message, const Error& cause) {
  Error out{std::move(message), {}};
  // The cause's own message goes first, then its causes: wrapping {"B", ["C"]} under "A" gives
  // {"A", ["B", "C"]}.
  out.causes.reserve(cause.causes.size() + 1);
  out.causes.push_back(cause.message);
  out.causes.insert(out.causes.end(), cause.causes.begin(), cause.causes.end());
  return out;
}

namespace {

// Appends `text`, indenting every line after the first by `indent` spaces.
void append_indented(std::string& out, const std::string& text, std::size_t indent) {
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out.append(indent, ' ');
  }
}

}  // namespace

std::string format_error(const Error& error) {
  std::string out = "Error: " + error.message;
  if (!error.causes.empty()) {
    out += "\n\nCaused by:";
    // Two or more causes get indices from 0 padded to five places, as "    0: ", and their
    // continuation lines indent 7 to match; a single cause indents 4.
    const bool numbered = error.causes.size() >= 2;
    for (std::size_t i = 0; i < error.causes.size(); ++i) {
      out += "\n";
      if (numbered) {
        char number[32];
        std::snprintf(number, sizeof number, "%5zu: ", i);
        out += number;
        append_indented(out, error.causes[i], 7);
      } else {
        out += "    ";
        append_indented(out, error.causes[i], 4);
      }
    }
  }
  out += "\n";
  return out;
}

}  // namespace velquorin
