// Matches the symbols of base and head (across renames) and classifies each change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "git/file_change.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

// Text after the last "." (all of it without one).
std::string_view simple_name(std::string_view qualified_name);
// Text before the first "." (all of it without one).
std::string_view top_level_name(std::string_view qualified_name);
// The same for the parts of a qualified name, without reading its owner when it need not.
std::string_view simple_name(const QualifiedName& qualified_name);
std::string_view top_level_name(const QualifiedName& qualified_name);
inline std::string_view simple_name(const std::string& text) {
  return simple_name(std::string_view(text));
}
inline std::string_view simple_name(const char* text) {
  return simple_name(std::string_view(text));
}
inline std::string_view top_level_name(const std::string& text) {
  return top_level_name(std::string_view(text));
}
inline std::string_view top_level_name(const char* text) {
  return top_level_name(std::string_view(text));
}

SignatureDiff compare_signatures(const Signature& before, const Signature& after);
Visibility classify_visibility(const PythonSymbol& symbol);

// Changes in ascending key order (path order, then qualified name bytewise).
std::vector<SymbolChange> diff_symbols(const std::vector<PythonSymbol>& before,
                                       const std::vector<PythonSymbol>& after,
                                       const std::vector<FileChange>& file_changes);

}  // namespace velquorin
