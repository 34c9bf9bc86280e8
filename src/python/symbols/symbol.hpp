// A function, method or class of one file version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "python/symbols/metrics.hpp"
#include "python/symbols/qualified_name.hpp"
#include "python/symbols/signature.hpp"

namespace velquorin {

enum class SymbolKind { function, method, class_ };

const char* symbol_kind_name(SymbolKind kind);

struct PythonSymbol {
  std::string path;
  QualifiedName qualified_name;
  SymbolKind kind = SymbolKind::function;
  std::string signature_text;
  std::optional<Signature> signature;  // functions and methods only
  std::string body_hash;               // 16 lowercase hex digits
  std::uint64_t start_line = 0;
  std::uint64_t end_line = 0;
  ComplexityMetrics metrics;
};

}  // namespace velquorin
