/*
 * Maps each SymbolKind to its lowercase text, and any value outside the enum to an empty string.
 */
#include "python/symbols/symbol.hpp"

namespace velquorin {

const char* symbol_kind_name(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::function:
      return "function";
    case SymbolKind::method:
      return "method";
    case SymbolKind::class_:
      return "class";
  }
  return "";
}

}  // namespace velquorin
