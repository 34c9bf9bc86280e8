// Compact one-line signatures of function and class headers.
#include <gtest/gtest.h>

#include <string>

#include "report/report_item.hpp"

namespace velquorin {
namespace {

TEST(CompactSignature, Examples) {
  struct Case {
    std::string header;
    std::string compact;
  };
  const Case cases[] = {
      {"def f(a, b,):", "f(a, b)"},
      // The keyword test runs before whitespace is collapsed, so "def " stays.
      {"async  def f():", "async def f()"},
      {"def load(\n    self, path,\n    strict=False,\n):", "load(self, path, strict=False)"},
      {"async def load(self, path, strict: bool = False) -> Config:",
       "async load(self, path, strict: bool = False) -> Config"},
      {"  def g( x , y ) -> int :: \n", "g(x, y) -> int"},
      {"def\tf():", "def f()"},
      {"class Config(Base, metaclass=Meta):", "class Config(Base, metaclass=Meta)"},
      {"class Plain:", "class Plain"},
      {"class Multi(\n    Base,\n):", "class Multi(Base)"},
      {"def h(*,\u00a0key):", "h(*, key)"},
      {"", ""},
      {":::", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compact_signature(c.header), c.compact) << c.header;
  }
}

}  // namespace
}  // namespace velquorin
