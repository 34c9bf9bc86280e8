// Decides from a path alone whether a file is a test file.
#pragma once

#include <string_view>

namespace velquorin {

bool is_test_file(std::string_view path);

}  // namespace velquorin
