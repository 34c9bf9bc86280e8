// The enclosing-symbol index must choose exactly what a scan of the file's symbols chooses:
// innermost span, earliest between equal spans, never a symbol named like the reference.
#include "analysis/enclosing_symbols.hpp"

#include <gtest/gtest.h>

#include <random>

#include "analysis/impact_rules.hpp"

namespace velquorin {
namespace {

TEST(EnclosingSymbols, AgreesWithScanOnRandomSpans) {
  std::mt19937 rng(11);
  const auto number = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  const std::vector<std::string> names{"f", "g", "A.f", "A.g", "B"};
  for (int round = 0; round < 200; ++round) {
    // Overlapping, nested, equal and empty spans (an end before its start encloses nothing).
    std::vector<PythonSymbol> symbols(static_cast<std::size_t>(number(0, 25)));
    for (PythonSymbol& s : symbols) {
      s.path = "m.py";
      s.qualified_name = names[static_cast<std::size_t>(number(0, 4))];
      s.start_line = static_cast<std::uint64_t>(number(1, 40));
      s.end_line =
          s.start_line + static_cast<std::uint64_t>(number(0, 12)) - (number(0, 15) == 0 ? 2 : 0);
    }
    std::vector<const PythonSymbol*> pointers;
    for (const PythonSymbol& s : symbols)
      pointers.push_back(&s);
    const EnclosingSymbols index(pointers);
    for (std::uint64_t line = 0; line <= 55; ++line) {
      for (const char* name : {"f", "g", "B", "h"}) {
        Reference reference;
        reference.path = "m.py";
        reference.name = name;
        reference.line = line;
        const PythonSymbol* scanned = nullptr;
        for (const PythonSymbol& s : symbols)
          fold_enclosing(scanned, s, reference);
        ASSERT_EQ(index.find(line, name), scanned) << "round " << round << " line " << line;
      }
    }
  }
}

}  // namespace
}  // namespace velquorin
