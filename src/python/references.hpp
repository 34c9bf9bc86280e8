// Extracts import bindings and call sites from a parsed module.
#pragma once

#include <vector>

#include "python/parsed_module.hpp"
#include "python/reference.hpp"

namespace velquorin {

std::vector<Reference> extract_references(const ParsedModule& module);

}  // namespace velquorin
