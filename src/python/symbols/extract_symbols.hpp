// Finds the functions, methods and classes of a parsed module.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "python/parsed_module.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

std::vector<PythonSymbol> extract_symbols(const ParsedModule& module);

// SipHash-1-3 with a zero key over `text` followed by one 0xFF byte, as 16 lowercase hex digits.
std::string fingerprint_hash(std::string_view text);

}  // namespace velquorin
