// Escaping of report texts for Markdown, HTML and Mermaid, so that no path or name can add
// markup, links, mentions or graph syntax to a review.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velquorin {

// `text` cut to at most `max_bytes` bytes at a character boundary, with "…" appended when
// cut (the result may be up to three bytes longer than `max_bytes`).
std::string shorten_text(std::string_view text, std::size_t max_bytes);

// Inline Markdown (also inside a table cell): the punctuation that starts emphasis, code,
// links, HTML, math or a cell is backslash-escaped, "@" is followed by a zero-width space
// so that no mention is made,
// "<" and "&" become entities, control characters become U+FFFD.
std::string markdown_text(std::string_view text);

// HTML text content (for <summary>): "<", ">", "&" and quotes become entities, control
// characters U+FFFD, and Markdown punctuation is escaped as entities too.
std::string html_text(std::string_view text);

// A code span around `text`, its backtick fence one longer than the longest run of
// backticks inside (found in one pass), padded with spaces when needed.
std::string code_span(std::string_view text);

// A Mermaid node label for a quoted label ["..."]: letters, digits, space and . _ / : ( ) + -
// stay, every other character becomes a #code; entity, so quotes, brackets, backticks, "#",
// "<" and line breaks never reach the parser or the page as syntax.
std::string mermaid_label(std::string_view text);

}  // namespace velquorin
