// Symbols, signatures and references of a module written in current Python syntax (up to
// 3.14): it parses without errors and every construct gives what older syntax gives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python/parsed_module.hpp"
#include "python/references.hpp"
#include "python/symbols/extract_symbols.hpp"
#include "support/python_syntax.hpp"

namespace velquorin {
namespace {

// A failed parse is recorded as a test failure here, and the value is moved out either way.
ParsedModule parse_current_syntax() {
  Result<ParsedModule> parsed = parse_module("pkg/modern.py", testing::kCurrentSyntaxModule);
  EXPECT_TRUE(parsed.ok());
  return std::move(parsed).value();
}

// Kind, name, line span and the counters other than lines, in report order.
std::string describe(const PythonSymbol& symbol) {
  // Each counter gets a one-letter tag in a fixed order, e.g. "function scan 69-72 b1 l1 o0 e0 m0
  // w0 n2" for one branch, one loop and nesting 2.
  const ComplexityMetrics& m = symbol.metrics;
  return std::string(symbol_kind_name(symbol.kind)) + " " + symbol.qualified_name + " " +
         std::to_string(symbol.start_line) + "-" + std::to_string(symbol.end_line) + " b" +
         std::to_string(m.branches) + " l" + std::to_string(m.loops) + " o" +
         std::to_string(m.bool_ops) + " e" + std::to_string(m.exceptions) + " m" +
         std::to_string(m.match) + " w" + std::to_string(m.with) + " n" + std::to_string(m.nesting);
}

std::string describe(const Reference& ref) {
  // Indexed by the enum's integer value, so it covers only the first four kinds; callers pass
  // nothing beyond attribute_call.
  static const char* const kinds[] = {"import", "from_import", "call", "attribute_call"};
  std::string out = std::string(kinds[static_cast<int>(ref.kind)]) + " " + ref.name;
  // Optional parts appear only when set, e.g. "import aio recv=asyncio mod=asyncio @3".
  if (ref.receiver) out += " recv=" + ref.receiver->str();
  if (ref.target_module) out += " mod=" + ref.target_module->str();
  out += " @" + std::to_string(ref.line);
  if (ref.unresolved) out += " unresolved";
  return out;
}

// Linear search by qualified name; a miss records a failure and returns nullptr, so callers must
// check before dereferencing.
const PythonSymbol* find(const std::vector<PythonSymbol>& symbols, const std::string& name) {
  for (const PythonSymbol& symbol : symbols) {
    if (symbol.qualified_name == name) return &symbol;
  }
  ADD_FAILURE() << "no symbol " << name;
  return nullptr;
}

// No error nodes means the grammar accepts every construct of the shared module.
TEST(CurrentSyntax, ParsesWithoutErrors) {
  EXPECT_FALSE(parse_current_syntax().has_parse_errors);
}

// Line spans refer to the shared module; the vector comparison checks order and count as well as
// each entry.
TEST(CurrentSyntax, GivesEveryDefinitionWithItsCounters) {
  ParsedModule module = parse_current_syntax();
  std::vector<std::string> described;
  for (const PythonSymbol& symbol : extract_symbols(module))
    described.push_back(describe(symbol));
  const std::vector<std::string> expected = {
      // The conditional inside the t-string's interpolation counts.
      "function greet 9-10 b1 l0 o0 e0 m0 w0 n0",
      "function render 13-16 b0 l0 o0 e0 m0 w0 n0",
      "function first 19-20 b0 l0 o0 e0 m0 w0 n0",
      "function collect 23-24 b0 l0 o0 e0 m0 w0 n0",
      "class Stack 27-36 b0 l0 o0 e0 m0 w1 n1",
      "method Stack.push 28-29 b0 l0 o0 e0 m0 w0 n0",
      "method Stack.drain 31-36 b0 l0 o0 e0 m0 w1 n1",
      // except* and the unparenthesised except list are handlers like any other.
      "function handle 39-45 b0 l0 o0 e2 m0 w0 n2",
      "function legacy 48-52 b0 l0 o0 e1 m0 w0 n2",
      // A case guard is no branch.
      "function describe 55-66 b0 l0 o0 e0 m1 w0 n2",
      "function scan 69-72 b1 l1 o0 e0 m0 w0 n2",
  };
  EXPECT_EQ(described, expected);
}

TEST(CurrentSyntax, HeadersWithTypeParametersAndMarkers) {
  ParsedModule module = parse_current_syntax();
  const std::vector<PythonSymbol> symbols = extract_symbols(module);
  using K = ParameterKind;
  // Each parameter gives name, kind, annotation, default and a flag that in these cases is true
  // exactly when a default is present.
  struct Expected {
    const char* name;
    const char* header;
    std::vector<Parameter> parameters;
    const char* returns;
  };
  // One header with "/" and "*" markers, one with a variadic type parameter, and one async method
  // with its own type parameter.
  const Expected cases[] = {
      {"greet",
       "def greet(name: str, /, greeting: str = \"hi\", *, loud: bool = False) -> Template:",
       {{"name", K::positional_only, "str", std::nullopt, false},
        {"greeting", K::positional_or_keyword, "str", "\"hi\"", true},
        {"loud", K::keyword_only, "bool", "False", true}},
       "Template"},
      {"collect",
       "def collect[*Ts](*args: *Ts) -> tuple[*Ts]:",
       {{"args", K::var_positional, "*Ts", std::nullopt, false}},
       "tuple[*Ts]"},
      {"Stack.drain",
       "async def drain[R](self, sink: Callable[P, R]) -> R:",
       {{"self", K::positional_or_keyword, std::nullopt, std::nullopt, false},
        {"sink", K::positional_or_keyword, "Callable[P, R]", std::nullopt, false}},
       "R"},
  };
  for (const Expected& c : cases) {
    const PythonSymbol* symbol = find(symbols, c.name);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->signature_text, c.header);
    // Stops this case before the empty signature would be dereferenced.
    ASSERT_TRUE(symbol->signature.has_value()) << c.name;
    EXPECT_EQ(symbol->signature->parameters, c.parameters) << c.name;
    EXPECT_EQ(symbol->signature->return_annotation, c.returns) << c.name;
  }
}

TEST(CurrentSyntax, FindsImportsAndCallsInsideNewConstructs) {
  ParsedModule module = parse_current_syntax();
  std::vector<std::string> described;
  for (const Reference& ref : extract_references(module))
    if (ref.kind <= ReferenceKind::attribute_call) described.push_back(describe(ref));
  // Lines count from 1 in the shared module; every call whose name no import binds ends in
  // "unresolved".
  const std::vector<std::string> expected = {
      "from_import Interpolation recv=string.templatelib mod=string.templatelib @2",
      "from_import Template recv=string.templatelib mod=string.templatelib @2",
      "import aio recv=asyncio mod=asyncio @3",
      // Calls inside t-string and f-string interpolations, nested quotes included.
      "attribute_call upper recv=name @10 unresolved",
      "attribute_call join @14 unresolved",
      "call size @14 unresolved",
      "call len @16 unresolved",
      "attribute_call append recv=self.items @29 unresolved",
      // A parenthesised context manager resolves through the import alias.
      "attribute_call timeout recv=aio mod=asyncio @33",
      "call sink @36 unresolved",
      "call run @41 unresolved",
      "call report @43 unresolved",
      "call run @50 unresolved",
      "call fallback @52 unresolved",
      // Class patterns are no calls.
      "call area @62 unresolved",
      "call describe @64 unresolved",
      "call next @70 unresolved",
      "call len @71 unresolved",
      "call warn @72 unresolved",
  };
  EXPECT_EQ(described, expected);
}

}  // namespace
}  // namespace velquorin
