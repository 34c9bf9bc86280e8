/*
 * Classifies a path by its components alone. A folder or file named test or tests marks it a test
 * file. Otherwise its name must be valid UTF-8 .py, starting with test_ or ending in _test.py.
 */
#include "analysis/test_files.hpp"

#include "core/paths.hpp"
#include "core/text.hpp"

namespace velquorin {

bool is_test_file(std::string_view path) {
  const auto components = path_components(path);
  for (std::string_view component : components) {
    if (component == "test" || component == "tests") return true;
  }
  if (components.empty()) return false;
  std::string_view name = components.back();
  if (name == "..") return false;
  if (!is_valid_utf8(name) || name.size() < 3 || !ends_with(name, ".py")) return false;
  if (name.size() <= 4) return false;
  return starts_with(name, "test_") || (name.size() > 7 && ends_with(name, "_test.py"));
}

}  // namespace velquorin
