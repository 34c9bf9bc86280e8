// Hand-built symbol changes and reference hits for the report item tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/diff/symbol_change.hpp"

namespace velquorin::testing {

// Fills `delta[i]` as after minus before for the i-th entry of `counters`, using signed 64-bit
// values so that a drop comes out negative. For example, branches going from 3 to 5 gives 2, and
// loops going from 3 to 0 gives -3. The before and after metrics are also kept in the delta.
inline ComplexityDelta delta_of(const ComplexityMetrics& before, const ComplexityMetrics& after) {
  ComplexityDelta d{before, after, {}};
  // The position of each counter in this table fixes which index of `delta` holds it, starting
  // with lines at index 0 and ending with nesting at index 7.
  const std::uint64_t ComplexityMetrics::*counters[] = {
      &ComplexityMetrics::lines,    &ComplexityMetrics::branches,   &ComplexityMetrics::loops,
      &ComplexityMetrics::bool_ops, &ComplexityMetrics::exceptions, &ComplexityMetrics::match,
      &ComplexityMetrics::with,     &ComplexityMetrics::nesting};
  // The bound 8 is the length of `counters`, so adding a counter means changing both.
  for (std::size_t i = 0; i < 8; ++i) {
    d.delta[i] = static_cast<std::int64_t>(after.*counters[i]) -
                 static_cast<std::int64_t>(before.*counters[i]);
  }
  return d;
}

// Every change gets the same path and name, so tests only vary the kinds unless they also pass a
// visibility or symbol kind; the defaults are a public function.
inline SymbolChange change_of(std::vector<ChangeKind> kinds,
                              Visibility visibility = Visibility::public_,
                              SymbolKind kind = SymbolKind::function) {
  SymbolChange change;
  change.path = "pkg/mod.py";
  change.qualified_name = "f";
  change.kinds = std::move(kinds);
  change.visibility = visibility;
  change.symbol_kind = kind;
  return change;
}

// Uses the same path and name as `change_of`, so the symbol matches a fixture change. Metrics
// default to all zero.
inline PythonSymbol symbol_with(std::string signature_text, ComplexityMetrics metrics = {}) {
  PythonSymbol symbol;
  symbol.path = "pkg/mod.py";
  symbol.qualified_name = "f";
  symbol.signature_text = std::move(signature_text);
  symbol.metrics = metrics;
  return symbol;
}

// A call from inside `caller`, or (without a caller) a module-level call at `line`.
inline ReferenceHit call_hit(std::string path, std::optional<std::string> caller,
                             std::uint64_t line, bool in_changed_file,
                             ReferenceKind kind = ReferenceKind::call) {
  // Values are passed in the order path, caller, line, changed-file flag, kind.
  return ReferenceHit{std::move(path), std::move(caller), line, in_changed_file, kind};
}

}  // namespace velquorin::testing
