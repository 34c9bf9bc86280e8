// The linked Python grammar: it still has every node kind and field that extraction keys on (a
// kind or field renamed or dropped by a grammar upgrade fails here instead of counting nothing),
// and the syntax it gets wrong is the syntax the README names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python/node_kinds.hpp"
#include "python/parsed_module.hpp"
#include "python/symbols/extract_symbols.hpp"

namespace velquorin {
namespace {

TEST(GrammarKinds, EveryKeyedKindExistsWithItsNamedness) {
  const TSLanguage* language = tree_sitter_python();
  const NodeKinds kinds = make_node_kinds(language);
  for (const KeyedKind& keyed : keyed_kinds()) {
    const std::string name(keyed.name);
    const TSSymbol symbol = ts_language_symbol_for_name(
        language, name.data(), static_cast<std::uint32_t>(name.size()), keyed.named);
    ASSERT_NE(symbol, 0) << "no " << (keyed.named ? "named" : "anonymous") << " kind " << name;
    EXPECT_EQ(ts_language_symbol_type(language, symbol),
              keyed.named ? TSSymbolTypeRegular : TSSymbolTypeAnonymous)
        << name;
    // The table built for the grammar gives the symbol the kind's facts.
    EXPECT_EQ(kinds.info(symbol).flags & keyed.flags, keyed.flags) << name;
    EXPECT_EQ(kinds.info(symbol).counter, keyed.counter) << name;
  }
}

TEST(GrammarKinds, EveryKeyedFieldExists) {
  const TSLanguage* language = tree_sitter_python();
  for (std::string_view field : keyed_fields()) {
    const std::string name(field);
    EXPECT_NE(ts_language_field_id_for_name(language, name.data(),
                                            static_cast<std::uint32_t>(name.size())),
              0)
        << "no field " << name;
  }
}

TEST(GrammarKinds, ReferenceSitesAndFieldsResolve) {
  const NodeKinds kinds = make_node_kinds(tree_sitter_python());
  const std::pair<const char*, TSSymbol> symbols[] = {
      {"call", kinds.call},
      {"import_statement", kinds.import_statement},
      {"import_from_statement", kinds.import_from_statement},
      {"identifier", kinds.identifier},
      {"attribute", kinds.attribute},
  };
  for (const auto& [name, symbol] : symbols) {
    ASSERT_NE(symbol, 0) << name;
    EXPECT_STREQ(ts_language_symbol_name(kinds.language, symbol), name);
  }
  for (TSFieldId field :
       {kinds.body_field, kinds.function_field, kinds.object_field, kinds.attribute_field})
    EXPECT_NE(field, 0);
}

// Valid Python that the grammar cannot parse still yields its definitions once the user allows
// parse errors; invalid Python that it accepts is not flagged.
TEST(GrammarGaps, FlaggedAndAcceptedSyntax) {
  const struct {
    const char* label;
    const char* source;
    bool flagged;
    std::vector<std::string> symbols;
  } cases[] = {
      {"type parameter defaults (3.13)",
       "def f[T = int](x: T) -> T:\n    return x\n"
       "class C[T = str, *Ts = *tuple[int]]:\n    def m(self): pass\n"
       "type A[T = int] = list[T]\n",
       true,
       {"f", "C", "C.m"}},
      {"try without handler", "def f():\n    try:\n        pass\n", false, {"f"}},
  };
  for (const auto& c : cases) {
    Result<ParsedModule> parsed = parse_module("m.py", c.source);
    ASSERT_TRUE(parsed.ok()) << c.label;
    EXPECT_EQ(parsed->has_parse_errors, c.flagged) << c.label;
    std::vector<std::string> names;
    for (const PythonSymbol& symbol : extract_symbols(*parsed))
      names.push_back(symbol.qualified_name.str());
    EXPECT_EQ(names, c.symbols) << c.label;
  }
}

}  // namespace
}  // namespace velquorin
