// The list of files that differ between base and head (or the working tree).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "git/file_change.hpp"
#include "git/git_runner.hpp"

namespace velquorin {

Result<FileChange> parse_name_status_line(std::string_view line);
Result<std::vector<FileChange>> parse_name_status(std::string_view output);

Result<std::vector<FileChange>> list_changed_files(const GitRunner& runner, const std::string& base,
                                                   const std::string& head);

}  // namespace velquorin
