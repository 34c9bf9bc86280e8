// Simple and top-level parts of a dotted qualified name such as Outer.Inner.run.
#include "analysis/diff/diff_symbols.hpp"

namespace velquorin {

// rfind takes the last dot, so "Outer.Inner.run" gives "run"; a trailing dot, as in "a.", gives an
// empty view.
std::string_view simple_name(std::string_view qualified_name) {
  const auto dot = qualified_name.rfind('.');
  return dot == std::string_view::npos ? qualified_name : qualified_name.substr(dot + 1);
}

// find takes the first dot, so "Outer.Inner.run" gives "Outer", and a name without dots comes back
// whole.
std::string_view top_level_name(std::string_view qualified_name) {
  const auto dot = qualified_name.find('.');
  return dot == std::string_view::npos ? qualified_name : qualified_name.substr(0, dot);
}

std::string_view simple_name(const QualifiedName& qualified_name) {
  return simple_name(qualified_name.name());
}

// With an owner the top-level part lies in the owner text, so name() is not read; otherwise the
// name itself is split.
std::string_view top_level_name(const QualifiedName& qualified_name) {
  return top_level_name(qualified_name.has_owner() ? qualified_name.owner().view()
                                                   : qualified_name.name());
}

}  // namespace velquorin
