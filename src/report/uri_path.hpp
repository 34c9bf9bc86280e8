// Repository-relative paths as URI references, for SARIF locations and Markdown links.
#pragma once

#include <string>
#include <string_view>

namespace velquorin {

// The path's bytes percent-encoded except unreserved characters and "/", so any file name
// (spaces, "#", "?", newlines, invalid UTF-8) stays one exact relative reference.
std::string uri_path(std::string_view raw_path);

}  // namespace velquorin
