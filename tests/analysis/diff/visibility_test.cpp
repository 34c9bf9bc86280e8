// Visibility from private-looking name segments and internal-looking path components.
#include <gtest/gtest.h>

#include "analysis/diff/diff_symbols.hpp"
#include "analysis/diff/symbol_builders.hpp"

namespace velquorin {
namespace {

TEST(ClassifyVisibility, NameRuleThenPathRule) {
  struct Case {
    const char* path;
    const char* qualified_name;
    Visibility expected;
  };
  // The name rule comes first: any dotted segment with a single leading underscore makes the
  // symbol private, while names that both start and end with a double underscore stay public
  // (__init__ and __, but not __mangled), and an empty segment is not private. Only a non-private
  // name reaches the path rule, where a component starting with an underscore makes it internal,
  // except in the __init__.py and __pycache__ rows; a leading dot or an inner underscore does not
  // count.
  const Case cases[] = {
      {"pkg/service.py", "Service._reset", Visibility::private_},
      {"pkg/service.py", "Service.__init__", Visibility::public_},
      {"pkg/_impl.py", "run", Visibility::internal},
      {"pkg/__init__.py", "run", Visibility::public_},
      {"pkg/_impl.py", "_normalize", Visibility::private_},
      {"_vendor/lib/mod.py", "run", Visibility::internal},
      {"pkg/mod.py", "_", Visibility::private_},
      {"pkg/mod.py", "__", Visibility::public_},
      {"pkg/mod.py", "__mangled", Visibility::private_},
      {"pkg/mod.py", "_Outer.Inner.run", Visibility::private_},
      {"pkg/mod.py", "Outer..run", Visibility::public_},
      {"pkg/.hidden.py", "run", Visibility::public_},
      {"pkg/mod._x.py", "run", Visibility::public_},
      {"pkg/__pycache__/mod.py", "run", Visibility::public_},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_visibility(testing::function(c.path, c.qualified_name)), c.expected)
        << c.path << " " << c.qualified_name;
  }
}

TEST(QualifiedNameParts, SimpleAndTopLevel) {
  // simple_name keeps the last dotted segment and top_level_name the first; a name without a dot
  // is both.
  EXPECT_EQ(simple_name("Outer.Inner.run"), "run");
  EXPECT_EQ(top_level_name("Outer.Inner.run"), "Outer");
  EXPECT_EQ(simple_name("run"), "run");
  EXPECT_EQ(top_level_name("run"), "run");
  EXPECT_EQ(simple_name(""), "");
}

}  // namespace
}  // namespace velquorin
