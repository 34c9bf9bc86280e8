// Fuzzes the reading of git's tree listing (the Python files of a revision): records split
// from the listing, the Python-path and test-file tests, and the shown form of each path.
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
  std::size_t total = 0;
  for (std::string_view path : velquorin::split_lines(listing)) {
    total += path.size();
    FUZZ_CHECK(path.find('\n') == std::string_view::npos, "record holds a separator");
    FUZZ_CHECK(path.data() >= listing.data() &&
                   path.data() + path.size() <= listing.data() + listing.size(),
               "record outside the listing");
    if (!velquorin::is_python_path(path)) continue;
    // git lists no directory with a trailing slash; the test ignores one.
    std::string_view name = path.substr(0, path.find_last_not_of('/') + 1);
    FUZZ_CHECK(
        name.size() >= 4 && name.substr(name.size() - 3) == ".py" && name[name.size() - 4] != '/',
        "Python path without a name before the .py suffix");
    (void)velquorin::is_test_file(path);
    (void)velquorin::decode_utf8_lossy(path);
  }
  FUZZ_CHECK(total <= listing.size(), "records longer than the listing");
  return 0;
}
