// Out-of-memory errors, and the allocation-free exit used where an error cannot travel.
#include "core/out_of_memory.hpp"

#include <unistd.h>

#include <string>

#include "core/shown_path.hpp"
#include "core/write_all.hpp"

namespace velquorin {

Error out_of_memory(std::string_view operation) {
  std::string message = "out of memory";
  if (!operation.empty()) {
    message += " while ";
    message += operation;
  }
  return Error{std::move(message), {}};
}

// Nothing is built: each part is written straight from its literal or view, and the subject
// follows only a non-empty operation.
void exit_out_of_memory(std::string_view operation, std::string_view subject) noexcept {
  write_all(STDERR_FILENO, "Error: out of memory");
  if (!operation.empty()) {
    write_all(STDERR_FILENO, " while ");
    write_all(STDERR_FILENO, operation);
    if (!subject.empty()) {
      write_all(STDERR_FILENO, " ");
      // The subject is escaped without the UTF-8 repair that shown_path adds, since that would
      // allocate; line feeds are escaped too.
      for_each_shown_piece(subject, false,
                           [](std::string_view piece) { write_all(STDERR_FILENO, piece); });
    }
  }
  // _exit skips atexit handlers and stdio flushing.
  write_all(STDERR_FILENO, "\n");
  ::_exit(1);
}

}  // namespace velquorin
