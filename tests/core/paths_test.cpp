/*
 * Checks that compare_paths orders paths one component at a time by bytes, treating repeated or
 * trailing slashes as nothing, and that the split helpers skip empty parts.
 */
#include "core/paths.hpp"

#include <gtest/gtest.h>

namespace velquorin {
namespace {

TEST(PathOrder, ComparesComponentByComponent) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // "a/b.py" sorts first because component "a" is a prefix of "a.py", and capitals and ASCII come
  // before lowercase and UTF-8 bytes.
  const Case cases[] = {
      {"a/b.py", "a.py", -1},
      {"pkg/mod.py", "pkg-extra.py", -1},
      {"a/b.py", "a.b/c.py", -1},
      {"a", "a/b", -1},
      {"a//b/", "a/b", 0},
      {"b.py", "a/z.py", 1},
      {"Zeta.py", "alpha.py", -1},
      {"same.py", "same.py", 0},
      {"a/\xc3\xa9.py", "a/z.py", 1},
      {"", "a", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_paths(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_paths(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(PathOrder, ComponentsSkipEmptyParts) {
  auto parts = path_components("/a//b/c/");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[2], "c");
  EXPECT_EQ(last_component("pkg/mod.py/"), "mod.py");
}

}  // namespace
}  // namespace velquorin
