// Simple and top-level parts of a dotted qualified name such as Outer.Inner.run.
#include "analysis/diff/diff_symbols.hpp"

namespace velquorin {

std::string_view simple_name(std::string_view qualified_name) {
  const auto dot = qualified_name.rfind('.');
  return dot == std::string_view::npos ? qualified_name : qualified_name.substr(dot + 1);
}

std::string_view top_level_name(std::string_view qualified_name) {
  const auto dot = qualified_name.find('.');
  return dot == std::string_view::npos ? qualified_name : qualified_name.substr(0, dot);
}

}  // namespace velquorin
