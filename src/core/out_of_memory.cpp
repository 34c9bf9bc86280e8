// Out-of-memory errors, and the allocation-free exit used where an error cannot travel.
#include "core/out_of_memory.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace velquorin {

namespace {

void write_all(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

Error out_of_memory(std::string_view operation) {
  std::string message = "out of memory";
  if (!operation.empty()) {
    message += " while ";
    message += operation;
  }
  return Error{std::move(message), {}};
}

void exit_out_of_memory(std::string_view operation, std::string_view subject) noexcept {
  write_all("Error: out of memory");
  if (!operation.empty()) {
    write_all(" while ");
    write_all(operation);
    if (!subject.empty()) {
      write_all(" ");
      write_all(subject);
    }
  }
  write_all("\n");
  ::_exit(1);
}

}  // namespace velquorin
