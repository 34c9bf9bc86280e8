// Reading the bindings of one import or from-import statement out of its source text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_text.hpp"

namespace velquorin {

// One name bound by "import module" or "import module as alias".
struct ModuleBinding {
  std::string module;
  std::string bound_name;
};

// One name bound by "from module import name" or "... import name as alias"; `module` is
// already resolved against the importing file's package, and shared by every name of the
// statement.
struct NameBinding {
  SharedText module;
  std::string imported_name;
  std::string bound_name;
};

// Bindings of an "import_statement" node's text, in source order.
std::vector<ModuleBinding> parse_import_statement(std::string_view statement_text);

// Bindings of an "import_from_statement" node's text, in source order; relative modules are
// resolved from the directories of `path` (repository-relative, "/" separated).
std::vector<NameBinding> parse_from_import(std::string_view statement_text, std::string_view path);

// The resolved module of "from M import *", or nothing for any other statement.
std::optional<std::string> star_import_module(std::string_view statement_text,
                                              std::string_view path);

// Dotted module of a relative or absolute module text as written after "from", seen from the
// file at `path`: leading dots climb from the file's directory, one level per dot after the first.
std::string resolve_import_module(std::string_view module_text, std::string_view path);

}  // namespace velquorin
