// Small builders for hand-made symbols and signatures used by the symbol diff tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/symbols/symbol.hpp"

namespace velquorin::testing {

// has_default is derived from whether a default value was given, so the two fields cannot disagree
// in a built parameter.
inline Parameter param(std::string name, ParameterKind kind = ParameterKind::positional_or_keyword,
                       std::optional<std::string> annotation = std::nullopt,
                       std::optional<std::string> default_value = std::nullopt) {
  Parameter p;
  p.name = std::move(name);
  p.kind = kind;
  p.annotation = std::move(annotation);
  p.has_default = default_value.has_value();
  p.default_value = std::move(default_value);
  return p;
}

inline Signature signature(std::vector<Parameter> parameters,
                           std::optional<std::string> return_annotation = std::nullopt,
                           bool is_async = false) {
  return Signature{std::move(parameters), std::move(return_annotation), is_async};
}

// A function with no parameters; tests adjust the fields they care about.
inline PythonSymbol function(std::string path, std::string qualified_name,
                             std::string body_hash = "0000000000000001") {
  PythonSymbol s;
  s.path = std::move(path);
  s.qualified_name = std::move(qualified_name);
  s.kind = SymbolKind::function;
  // The header text is fixed and ignores qualified_name, so two built functions have equal headers
  // unless a test sets one.
  s.signature_text = "def f():";
  s.signature = Signature{};
  s.body_hash = std::move(body_hash);
  s.start_line = 1;
  s.end_line = 2;
  s.metrics.lines = 2;
  return s;
}

inline PythonSymbol class_symbol(std::string path, std::string qualified_name,
                                 std::string header = "class C:") {
  // Starts from a function and then swaps the kind and header; the structured signature is
  // removed, so classes compare by header text alone.
  PythonSymbol s = function(std::move(path), std::move(qualified_name));
  s.kind = SymbolKind::class_;
  s.signature_text = std::move(header);
  s.signature.reset();
  return s;
}

}  // namespace velquorin::testing
