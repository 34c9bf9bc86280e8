// Test helpers: parse a Python snippet and extract its symbols.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python/parsed_module.hpp"
#include "python/symbols/extract_symbols.hpp"

namespace velquorin::testing {

inline ParsedModule parse_snippet(std::string source, std::string path = "pkg/mod.py") {
  Result<ParsedModule> parsed = parse_module(std::move(path), std::move(source));
  EXPECT_TRUE(parsed.ok());
  return std::move(parsed).value();
}

inline std::vector<PythonSymbol> symbols_of(std::string source) {
  ParsedModule module = parse_snippet(std::move(source));
  return extract_symbols(module);
}

// The one symbol named `qualified_name`; fails the test when there is not exactly one.
inline PythonSymbol symbol_named(const std::vector<PythonSymbol>& symbols,
                                 const std::string& qualified_name) {
  const PythonSymbol* found = nullptr;
  int count = 0;
  for (const PythonSymbol& symbol : symbols) {
    if (symbol.qualified_name == qualified_name) {
      found = &symbol;
      ++count;
    }
  }
  EXPECT_EQ(count, 1) << qualified_name;
  return found ? *found : PythonSymbol{};
}

}  // namespace velquorin::testing
