// Fuzzes the reading of git's NUL-separated tree listing (the Python files of a revision):
// entries split from the listing, their modes and object ids, and the Python-path test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/test_files.hpp"
#include "core/text.hpp"
#include "fuzz_check.hpp"
#include "git/repository_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  auto files = velquorin::parse_tree_listing(listing);
  if (!files) {
    FUZZ_CHECK(!files.error().message.empty(), "error without a message");
    return 0;
  }
  std::size_t total = 0;
  for (const velquorin::ListedFile& file : *files) {
    total += file.path.size();
    FUZZ_CHECK(file.path.find('\0') == std::string::npos, "path holds a record separator");
    FUZZ_CHECK(listing.find(file.path) != std::string_view::npos,
               "path not taken from the listing");
    FUZZ_CHECK(file.oid.has_value() && file.mode.has_value(), "tree entry without id or mode");
    FUZZ_CHECK(listing.find(*file.oid) != std::string_view::npos, "id not taken from the listing");
    FUZZ_CHECK(velquorin::is_python_path(file.path), "listed a path that is no Python source");
    (void)velquorin::is_test_file(velquorin::decode_utf8_lossy(file.path));
  }
  FUZZ_CHECK(total <= listing.size(), "paths longer than the listing");
  return 0;
}
