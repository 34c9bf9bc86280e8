// Running out of memory as an ordinary run error: the message, and the exit for code that
// cannot return an error (allocator callbacks of C libraries).
#pragma once

#include <string_view>

#include "core/error.hpp"

namespace velquorin {

// "out of memory while <operation>", or "out of memory" for an empty operation.
Error out_of_memory(std::string_view operation);

// Writes "Error: out of memory while <operation> <subject>" (what out_of_memory() would give,
// printed) to standard error and ends the process with status 1. Allocates nothing, so it
// works when nothing more can be allocated; `subject` may be empty.
[[noreturn]] void exit_out_of_memory(std::string_view operation, std::string_view subject) noexcept;

}  // namespace velquorin
