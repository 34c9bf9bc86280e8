// Operating-system error texts in the form the program prints them.
#include "git/os_error.hpp"

#include <string.h>

namespace velquorin {

std::string os_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r: returns a pointer to the message, not necessarily into `buffer`.
  const char* message = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errno_value) + ")";
}

Error os_error(int errno_value) {
  return Error{os_error_text(errno_value), {}};
}

}  // namespace velquorin
