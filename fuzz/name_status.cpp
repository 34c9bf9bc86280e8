// Fuzzes the reading of git's name-status listing (the changed-file list) and what the run
// does next with each path: the Python-path and test-file tests and the shown form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/test_files.hpp"
#include "core/text.hpp"
#include "fuzz_check.hpp"
#include "git/changed_files.hpp"
#include "git/repository_files.hpp"

namespace {

void follow_path(std::string_view listing, const std::string& path) {
  FUZZ_CHECK(path.size() <= listing.size(), "path longer than the listing");
  FUZZ_CHECK(path.find('\n') == std::string::npos, "path holds a record separator");
  (void)velquorin::is_python_path(path);
  (void)velquorin::is_test_file(path);
  (void)velquorin::decode_utf8_lossy(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  auto changes = velquorin::parse_name_status(listing);
  if (!changes) {
    FUZZ_CHECK(!changes.error().message.empty(), "error without a message");
    return 0;
  }
  for (const velquorin::FileChange& change : *changes) {
    follow_path(listing, change.path);
    const bool renamed = change.status == velquorin::ChangeStatus::renamed;
    FUZZ_CHECK(renamed == change.old_path.has_value(), "old path on a change that is no rename");
    if (change.old_path) follow_path(listing, *change.old_path);
  }
  return 0;
}
