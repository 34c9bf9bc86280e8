// Finding symbols in parsed modules: order, kinds, qualified names, headers and line spans.
#include "python/symbols/extract_symbols.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "python/symbols/snippet.hpp"

namespace velquorin {
namespace {

using testing::symbol_named;
using testing::symbols_of;

using Listed = std::vector<std::pair<std::string, SymbolKind>>;

// Reduces each symbol to its qualified name and kind, in extraction order, so one vector
// comparison checks order, kinds and names together and leaves spans, headers and hashes to the
// other tests.
Listed listed(const std::vector<PythonSymbol>& symbols) {
  Listed out;
  for (const PythonSymbol& symbol : symbols)
    out.emplace_back(symbol.qualified_name, symbol.kind);
  return out;
}

// One-letter kinds keep the case table readable: M is what a def directly in a class body gets, F
// is a def at module level, and C is a class.
constexpr SymbolKind F = SymbolKind::function;
constexpr SymbolKind M = SymbolKind::method;
constexpr SymbolKind C = SymbolKind::class_;

// The cases show that only definitions reached through module and class bodies are listed.
// Anything defined inside a function or method body is left out, even a class with methods of its
// own. Definitions under if/else or try still count, each repeated name is kept in order,
// decorators do not hide a definition, and an empty source gives no symbols.
TEST(ExtractSymbols, OrderKindsAndQualifiedNames) {
  const std::pair<std::string, Listed> cases[] = {
      {"class A:\n    def m(self):\n        pass\n\ndef f():\n    pass\n",
       {{"A", C}, {"A.m", M}, {"f", F}}},
      {"class Outer:\n    class Inner:\n        def run(self):\n            pass\n"
       "    def after(self):\n        pass\n",
       {{"Outer", C}, {"Outer.Inner", C}, {"Outer.Inner.run", M}, {"Outer.after", M}}},
      // Sibling classes: the class stack is unwound between them.
      {"class A:\n    class B:\n        pass\nclass D:\n    def m(self):\n        pass\n",
       {{"A", C}, {"A.B", C}, {"D", C}, {"D.m", M}}},
      {"def outer():\n    def inner():\n        pass\n    return inner\n", {{"outer", F}}},
      {"def make():\n    class Local:\n        def m(self):\n            pass\n    return Local\n",
       {{"make", F}}},
      {"class C:\n    def m(self):\n        class Local:\n            def n(self):\n"
       "                pass\n        def helper():\n            pass\n",
       {{"C", C}, {"C.m", M}}},
      {"if X:\n    def f():\n        pass\nelse:\n    def f():\n        return 1\n",
       {{"f", F}, {"f", F}}},
      {"class C:\n    try:\n        def m(self):\n            pass\n    except ImportError:\n"
       "        pass\n",
       {{"C", C}, {"C.m", M}}},
      {"class C:\n    @property\n    def x(self):\n        return self._x\n\n"
       "    @x.setter\n    def x(self, v):\n        self._x = v\n",
       {{"C", C}, {"C.x", M}, {"C.x", M}}},
      {"@dataclass\nclass P:\n    x: int = 0\n\n@cache\nasync def load():\n    pass\n",
       {{"P", C}, {"load", F}}},
      {"", {}},
  };
  // The source is streamed into the expectation so a failure prints the snippet that failed, since
  // all cases share one test body.
  for (const auto& [source, expected] : cases)
    EXPECT_EQ(listed(symbols_of(source)), expected) << source;
}

// The header runs from the def, async or class keyword to the colon that ends the definition's
// header. Colons inside annotations, dict defaults and trailing comments do not end it. Decorators
// stay out, a one-line body is cut at its colon, and a multi-line header keeps its line breaks and
// indentation verbatim.
TEST(ExtractSymbols, HeadersEndAtTheDefinitionsOwnColon) {
  const std::pair<std::string, std::string> cases[] = {
      {"def f(a, b=1) -> int:\n    return a\n", "def f(a, b=1) -> int:"},
      {"async def g():\n    pass\n", "async def g():"},
      {"class C(Base):\n    pass\n", "class C(Base):"},
      {"@decorator\ndef f():\n    pass\n", "def f():"},
      {"def f(): return 1\n", "def f():"},
      {"def f(\n    a,\n    b: int = 2,\n) -> Dict[str, int]:\n    pass\n",
       "def f(\n    a,\n    b: int = 2,\n) -> Dict[str, int]:"},
      // Comments after the colon are not part of the header.
      {"def f(a):  # note: x\n    pass\n", "def f(a):"},
      {"def f(a):\n    # TODO(ann): check\n    pass\n", "def f(a):"},
      {"class C:  # base: none\n    x = 1\n", "class C:"},
      {"def f(a: Dict[str, int] = {1: 2}) -> X:  # y: z\n    pass\n",
       "def f(a: Dict[str, int] = {1: 2}) -> X:"},
      // Comments inside the parentheses stay.
      {"def f(a,  # first: x\n      b):\n    pass\n", "def f(a,  # first: x\n      b):"},
  };
  for (const auto& [source, expected] : cases) {
    auto symbols = symbols_of(source);
    // Stops before indexing, because an empty result would make symbols[0] undefined.
    ASSERT_FALSE(symbols.empty()) << source;
    EXPECT_EQ(symbols[0].signature_text, expected) << source;
  }
}

// A property's setter, deleter or getter keeps the header callers see (the property's); its
// body, span and counters stay its own. Any other redefinition of the name counts as written.
TEST(ExtractSymbols, PropertyAccessorsKeepThePropertysHeader) {
  // Every case appends to this class, which yields C and then the getter C.x. Each case checks the
  // header of the last symbol.
  const std::string getter = "class C:\n    @property\n    def x(self) -> int:\n        return 1\n";
  const std::pair<std::string, std::string> cases[] = {
      {getter + "    @x.setter\n    def x(self, v):\n        self._x = v\n", "def x(self) -> int:"},
      {getter + "    @x.deleter\n    def x(self):\n        del self._x\n", "def x(self) -> int:"},
      {getter + "    @x.setter\n    def x(self, v):\n        pass\n    @x.deleter\n"
                "    def x(self, w):\n        pass\n",
       "def x(self) -> int:"},
      {getter + "    @x.getter\n    def x(self) -> str:\n        return 2\n",
       "def x(self) -> int:"},
      // Not an accessor of this property: the later definition counts.
      {getter + "    def x(self, v):\n        pass\n", "def x(self, v):"},
      {getter + "    def x(self, v):\n        pass\n    @x.setter\n    def x(self, w):\n"
                "        pass\n",
       "def x(self, w):"},
      {getter + "    @y.setter\n    def x(self, v):\n        pass\n", "def x(self, v):"},
      {"class C:\n    def x(self) -> int:\n        return 1\n    @x.setter\n"
       "    def x(self, v):\n        pass\n",
       "def x(self, v):"},
      {"class C:\n    @overload\n    def x(self) -> int: ...\n    @overload\n"
       "    def x(self, v: int) -> None: ...\n",
       "def x(self, v: int) -> None:"},
      // A property of an enclosing class does not reach into a nested one.
      {getter + "    class D:\n        @x.setter\n        def x(self, v):\n            pass\n",
       "def x(self, v):"},
  };
  // Both the text and its parsed form are checked, so the structured signature follows the same
  // header choice as signature_text.
  for (const auto& [source, header] : cases) {
    const std::vector<PythonSymbol> symbols = symbols_of(source);
    ASSERT_FALSE(symbols.empty()) << source;
    const PythonSymbol& last = symbols.back();
    EXPECT_EQ(last.signature_text, header) << source;
    ASSERT_TRUE(last.signature.has_value());
    EXPECT_EQ(last.signature, parse_signature(header)) << source;
  }
  // Body and span are the accessor's.
  const std::vector<PythonSymbol> symbols =
      symbols_of(getter + "    @x.setter\n    def x(self, v):\n        self._x = v\n");
  // C, the getter C.x and the setter C.x.
  ASSERT_EQ(symbols.size(), 3u);
  // Lines are 1-based and a span starts at the def, not at its decorator. The lines are 1 class, 2
  // @property, 3 def, 4 return, 5 @x.setter, 6 def, 7 body, so the setter spans 6 to 7.
  EXPECT_EQ(symbols[2].start_line, 6u);
  EXPECT_EQ(symbols[2].end_line, 7u);
  EXPECT_NE(symbols[2].body_hash, symbols[1].body_hash);
  // A setter whose own header changes has a changed body.
  const std::vector<PythonSymbol> other =
      symbols_of(getter + "    @x.setter\n    def x(self, v, w=1):\n        self._x = v\n");
  ASSERT_EQ(other.size(), 3u);
  // The borrowed header hides the change to the setter's own parameters, and body_hash is the
  // field that still shows it.
  EXPECT_EQ(other[2].signature_text, symbols[2].signature_text);
  EXPECT_NE(other[2].body_hash, symbols[2].body_hash);
}

// Comment text after the header's colon and inside the body can change freely: the header text,
// the parsed signature and the body hash all stay equal.
TEST(ExtractSymbols, CommentEditAfterTheColonLeavesTheSignatureAlone) {
  auto before = symbols_of("def f(a):  # note: x\n    # TODO(ann): check\n    pass\n");
  auto after = symbols_of("def f(a):  # note: changed(b)\n    # TODO(bob): done\n    pass\n");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(before[0].signature_text, after[0].signature_text);
  EXPECT_EQ(before[0].signature, after[0].signature);
  EXPECT_EQ(before[0].body_hash, after[0].body_hash);
}

// A class gets no signature. The method's parameters are self and n; the bare * only makes n
// keyword-only and is not a parameter of its own.
TEST(ExtractSymbols, SignaturesForFunctionsOnly) {
  auto symbols =
      symbols_of("class C:\n    async def run(self, *, n: int = 1) -> None:\n        pass\n");
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_FALSE(symbols[0].signature.has_value());
  ASSERT_TRUE(symbols[1].signature.has_value());
  const Signature& s = *symbols[1].signature;
  EXPECT_TRUE(s.is_async);
  ASSERT_EQ(s.parameters.size(), 2u);
  EXPECT_EQ(s.parameters[1].name, "n");
  EXPECT_EQ(s.parameters[1].kind, ParameterKind::keyword_only);
  EXPECT_EQ(s.return_annotation, "None");
}

// The source lines are 1 import, 2 blank, 3 @dec, 4 def f, 5 if, 6 pass, 7 blank, 8 class K, 9 y =
// 1. So f spans 4 to 6, its line count is 6 - 4 + 1 = 3, and its one if gives one branch. K spans
// 8 to 9 with 2 lines. The import yields no symbol, and the path is the default that parse_snippet
// passes.
TEST(ExtractSymbols, LinesPathAndMetrics) {
  auto symbols =
      symbols_of("import x\n\n@dec\ndef f():\n    if a:\n        pass\n\nclass K:\n    y = 1\n");
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0].path, "pkg/mod.py");
  EXPECT_EQ(symbols[0].start_line, 4u);
  EXPECT_EQ(symbols[0].end_line, 6u);
  EXPECT_EQ(symbols[0].metrics.lines, 3u);
  EXPECT_EQ(symbols[0].metrics.branches, 1u);
  EXPECT_EQ(symbols[1].start_line, 8u);
  EXPECT_EQ(symbols[1].end_line, 9u);
  EXPECT_EQ(symbols[1].metrics.lines, 2u);
}

}  // namespace
}  // namespace velquorin
