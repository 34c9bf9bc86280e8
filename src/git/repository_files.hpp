// Lists the Python files of a revision or of the working tree, and reads one file version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

bool is_python_path(std::string_view path);

Result<std::vector<std::string>> list_python_files(const GitRunner& runner,
                                                   const std::string& revision);

// The file's text, nothing when it is absent at the revision, or an error.
Result<std::optional<std::string>> read_file_version(const GitRunner& runner,
                                                     const std::string& revision,
                                                     const std::string& path);

}  // namespace velquorin
