// Method names of Python's built-in types, which a call on a receiver of unknown class most
// likely means rather than a project method of the same name.
#pragma once

#include <string_view>

namespace velquorin {

// True when `name` is a method of str, bytes, list, tuple, dict, set, int, float or of the
// standard file objects.
bool is_builtin_method_name(std::string_view name);

}  // namespace velquorin
