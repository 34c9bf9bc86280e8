// Best-effort writing of a whole text to a file descriptor.
#include "core/write_all.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace velquorin {

void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace velquorin
