// Complexity counters of definitions: node counts by kind and the deepest nesting.
#include "python/symbols/metrics.hpp"

#include <string>

#include <gtest/gtest.h>

#include "python/symbols/snippet.hpp"

namespace velquorin {
namespace {

using testing::symbols_of;

// what labels the case in failure output.
struct Case {
  const char* what;
  std::string source;  // the first symbol is measured
  ComplexityMetrics expected;
};

// The arguments follow the aggregate order of ComplexityMetrics, so a swapped pair here would
// silently swap two counters.
ComplexityMetrics counts(std::uint64_t lines, std::uint64_t branches, std::uint64_t loops,
                         std::uint64_t bool_ops, std::uint64_t exceptions, std::uint64_t match,
                         std::uint64_t with, std::uint64_t nesting) {
  return ComplexityMetrics{lines, branches, loops, bool_ops, exceptions, match, with, nesting};
}

// An if counts once however many elif and else parts it has. Each except clause counts and finally
// does not. try and then its handler each add a nesting level, and so do match and case. A
// conditional expression is a branch with no nesting, and each and or or is one bool op. A nested
// function's loop counts toward the outer function without adding depth. A class sums its methods'
// counts, but its depth is that of its deepest method.
TEST(ComputeMetrics, CountsAndNesting) {
  const Case cases[] = {
      {"pass body", "def f():\n    pass\n", counts(2, 0, 0, 0, 0, 0, 0, 0)},
      {"if/elif/else",
       "def f(a):\n    if a:\n        x()\n    elif b:\n        y()\n"
       "    else:\n        z()\n",
       counts(7, 1, 0, 0, 0, 0, 0, 1)},
      {"if in for", "def f(a):\n    for x in a:\n        if x:\n            pass\n",
       counts(4, 1, 1, 0, 0, 0, 0, 2)},
      {"try with two handlers",
       "def f():\n    try:\n        a()\n    except A:\n        pass\n    except B:\n"
       "        pass\n    finally:\n        c()\n",
       counts(9, 0, 0, 0, 2, 0, 0, 2)},
      {"if inside a handler",
       "def f():\n    try:\n        a()\n    except A:\n        if x:\n            pass\n"
       "    except B:\n        pass\n",
       counts(8, 1, 0, 0, 2, 0, 0, 3)},
      {"except group", "def f():\n    try:\n        a()\n    except* A:\n        pass\n",
       counts(5, 0, 0, 0, 1, 0, 0, 2)},
      {"conditional expression", "def f(a):\n    x = 1 if a else 2\n",
       counts(2, 1, 0, 0, 0, 0, 0, 0)},
      {"with", "def f():\n    with open(p) as h:\n        h.read()\n",
       counts(3, 0, 0, 0, 0, 0, 1, 1)},
      {"async for and async with",
       "async def f():\n    async with a:\n        async for x in b:\n            pass\n",
       counts(4, 0, 1, 0, 0, 0, 1, 2)},
      {"boolean chain", "def f(a, b, c):\n    return a and b or c\n",
       counts(2, 0, 0, 2, 0, 0, 0, 0)},
      {"match with cases",
       "def f(v):\n    match v:\n        case 1:\n            pass\n        case _:\n"
       "            pass\n",
       counts(6, 0, 0, 0, 0, 1, 0, 2)},
      {"while loop in a nested function",
       "def outer():\n    def inner():\n        while True:\n            break\n    return inner\n",
       counts(5, 0, 1, 0, 0, 0, 0, 1)},
      {"comprehensions, not, assert and raise count nothing",
       "def f(y):\n    assert not y\n    z = [x for x in y if x]\n    raise E()\n",
       counts(4, 0, 0, 0, 0, 0, 0, 0)},
      {"class includes its methods",
       "class C:\n    def a(self):\n        if x:\n            pass\n    def b(self):\n"
       "        if y:\n            pass\n",
       counts(7, 2, 0, 0, 0, 0, 0, 1)},
      {"lambda and nested class neither reset nor raise depth",
       "def f():\n    if a:\n        class K:\n            def m(self):\n"
       "                return lambda: b if c else d\n",
       counts(5, 2, 0, 0, 0, 0, 0, 1)},
      {"decorators are outside the line count", "@dec\n@other(1)\ndef f():\n    pass\n",
       counts(2, 0, 0, 0, 0, 0, 0, 0)},
  };
  // symbols[0] is the outermost definition, whose counts take in everything nested in it.
  for (const Case& c : cases) {
    auto symbols = symbols_of(c.source);
    ASSERT_FALSE(symbols.empty()) << c.what;
    EXPECT_EQ(symbols[0].metrics, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace velquorin
