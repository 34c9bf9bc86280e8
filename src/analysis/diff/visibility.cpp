// Visibility of a symbol from its qualified name and its file path.
#include <string_view>

#include "analysis/diff/diff_symbols.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

bool is_dunder(std::string_view text) {
  return text.size() >= 2 && starts_with(text, "__") && ends_with(text, "__");
}

// Starts with "_" but is not a dunder such as __init__.
bool is_private_looking(std::string_view text) {
  return !text.empty() && text.front() == '_' && !is_dunder(text);
}

bool has_private_segment(std::string_view qualified_name) {
  std::size_t start = 0;
  while (start <= qualified_name.size()) {
    std::size_t dot = qualified_name.find('.', start);
    if (dot == std::string_view::npos) dot = qualified_name.size();
    if (is_private_looking(qualified_name.substr(start, dot - start))) return true;
    start = dot + 1;
  }
  return false;
}

// A directory or file whose name (up to its first ".") looks private, as in _vendor/ or _impl.py.
bool has_private_component(std::string_view path) {
  for (std::string_view component : path_components(path)) {
    std::string_view name = component.substr(0, component.find('.'));
    if (is_private_looking(name)) return true;
  }
  return false;
}

}  // namespace

Visibility classify_visibility(const PythonSymbol& symbol) {
  const QualifiedName& name = symbol.qualified_name;
  if (has_private_segment(name.name()) || has_private_segment(name.owner().view())) {
    return Visibility::private_;
  }
  if (has_private_component(symbol.path)) return Visibility::internal;
  return Visibility::public_;
}

}  // namespace velquorin
