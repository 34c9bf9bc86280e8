// Fuzzes the reading of git's NUL-separated name-status listing (the changed-file list) and
// what the run does next with each path: the Python-path and test-file tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/test_files.hpp"
#include "fuzz_check.hpp"
#include "git/changed_files.hpp"
#include "git/repository_files.hpp"

namespace {

void follow_path(const std::string& path) {
  // Paths keep git's bytes, which may be any but the record separator.
  FUZZ_CHECK(path.find('\0') == std::string::npos, "path holds a record separator");
  (void)velquorin::is_python_path(path);
  (void)velquorin::is_test_file(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  auto changes = velquorin::parse_name_status(listing);
  if (!changes) {
    FUZZ_CHECK(!changes.error().message.empty(), "error without a message");
    return 0;
  }
  // Each record takes at least a status and one path, each ended by a NUL (the last may not be).
  FUZZ_CHECK(changes->size() <= listing.size() / 2 + 1, "more records than the listing holds");
  for (const velquorin::FileChange& change : *changes) {
    follow_path(change.path);
    const bool renamed = change.status == velquorin::ChangeStatus::renamed;
    FUZZ_CHECK(renamed == change.old_path.has_value(), "old path on a change that is no rename");
    if (change.old_path) follow_path(*change.old_path);
  }
  return 0;
}
