// The object id git gives a file's contents.
#pragma once

#include <string>
#include <string_view>

namespace velquorin {

// The SHA-1 blob id of `bytes` in lowercase hex ("blob <size>\0" followed by the bytes, as git
// hashes them), the id a SHA-1 repository gives the same contents.
std::string git_blob_id(std::string_view bytes);

}  // namespace velquorin
