// Operating-system error texts in the form the program prints them.
#pragma once

#include <string>

#include "core/error.hpp"

namespace velquorin {

// The OS message for `errno_value` followed by its number: "No such file or directory (os
// error 2)".
std::string os_error_text(int errno_value);
Error os_error(int errno_value);

}  // namespace velquorin
