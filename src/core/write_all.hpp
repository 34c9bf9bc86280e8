// Best-effort writing of a whole text to a file descriptor, for diagnostics and terminal lines.
#pragma once

#include <string_view>

namespace velquorin {

// Writes all of `text` to `fd`, retrying after interruptions; stops silently at any other
// failure, since nothing more can be done about a diagnostic that cannot be written.
void write_all(int fd, std::string_view text) noexcept;

}  // namespace velquorin
