// Text rules for import statements: splitting the bound names, aliases and relative modules.
#include "python/references_imports.hpp"

#include "core/paths.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

// Spaces on both sides keep names such as "base" or "alias" from splitting.
constexpr std::string_view kAs = " as ";

// The statement text without comments and with line continuations turned into spaces, so
// that "a,  # note\n b" and "a, \\\n b" split like "a, b". Statements hold no string literals,
// so every "#" starts a comment.
std::string strip_comments_and_continuations(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // The comment runs to the end of the line. The line break itself is kept and copied on the
    // next pass.
    if (c == '#') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r')
        ++i;
      continue;
    }
    // A backslash followed by \n, \r or \r\n becomes one space; any other backslash is copied
    // unchanged.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      i += 2;
      if (text[i - 1] == '\r' && i < text.size() && text[i] == '\n') ++i;
      out += ' ';
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Calls `each` with every piece of `text` split at ",", trimmed.
template <typename Fn>
void for_each_comma_piece(std::string_view text, Fn each) {
  // Empty text still yields one empty piece, and a trailing comma yields an empty last piece. For
  // example, "a, b," gives "a", "b" and "". Callers drop the empty pieces.
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    each(trim_ws(text.substr(start, end - start)));
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

}  // namespace

// After cleaning, the text must start with "import ". For example, "import x as y, z" gives {x, y}
// and {z, z}. A piece with an empty module is dropped.
std::vector<ModuleBinding> parse_import_statement(std::string_view statement_text) {
  std::vector<ModuleBinding> out;
  const std::string cleaned = strip_comments_and_continuations(statement_text);
  std::string_view text = trim_ws(cleaned);
  constexpr std::string_view kImport = "import ";
  if (!starts_with(text, kImport)) return out;
  for_each_comma_piece(text.substr(kImport.size()), [&](std::string_view piece) {
    std::string_view module = piece;
    std::string_view bound;
    if (std::size_t as = piece.find(kAs); as != std::string_view::npos) {
      module = trim_ws(piece.substr(0, as));
      bound = trim_ws(piece.substr(as + kAs.size()));
    } else {
      std::size_t dot = piece.rfind('.');
      // Without an alias, the bound name is the text after the last dot, or the whole piece.
      bound = dot == std::string_view::npos ? piece : piece.substr(dot + 1);
    }
    if (module.empty()) return;
    out.push_back(ModuleBinding{std::string(module), std::string(bound)});
  });
  return out;
}

// One dot keeps the file's own directory, and each further dot climbs one level; climbing stops at
// the root without an error. For example, "..x.y" seen from "pkg/sub/m.py" drops m.py, then sub,
// then appends x and y, giving "pkg.x.y".
std::string resolve_import_module(std::string_view module_text, std::string_view path) {
  std::size_t dots = 0;
  while (dots < module_text.size() && module_text[dots] == '.')
    ++dots;
  if (dots == 0) return std::string(module_text);

  std::vector<std::string_view> parts = path_components(path);
  if (!parts.empty()) parts.pop_back();  // the file itself
  for (std::size_t up = 1; up < dots && !parts.empty(); ++up)
    parts.pop_back();
  std::string_view rest = trim_ws(module_text.substr(dots));
  // "from . import n" leaves rest empty, and the result is just the directory.
  if (!rest.empty()) {
    std::size_t start = 0;
    while (true) {
      std::size_t dot = rest.find('.', start);
      std::size_t end = dot == std::string_view::npos ? rest.size() : dot;
      parts.push_back(rest.substr(start, end - start));
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
  }
  std::string module;
  for (std::string_view part : parts) {
    if (!module.empty()) module += '.';
    module += part;
  }
  return module;
}

// The module is resolved once and the same SharedText is copied into every binding of the
// statement; empty module text gives an empty SharedText. Pieces that are empty or "*" are
// dropped.
std::vector<NameBinding> parse_from_import(std::string_view statement_text, std::string_view path) {
  std::vector<NameBinding> out;
  const std::string cleaned = strip_comments_and_continuations(statement_text);
  std::string_view text = trim_ws(cleaned);
  constexpr std::string_view kFrom = "from ";
  constexpr std::string_view kImport = " import ";
  if (!starts_with(text, kFrom)) return out;
  std::string_view rest = text.substr(kFrom.size());
  std::size_t import_at = rest.find(kImport);
  if (import_at == std::string_view::npos) return out;

  std::string_view module_text = trim_ws(rest.substr(0, import_at));
  const SharedText module =
      module_text.empty() ? SharedText() : SharedText(resolve_import_module(module_text, path));

  std::string_view names = trim_ws(rest.substr(import_at + kImport.size()));
  // Parentheses are removed only at the ends, so "(a, b)" splits like "a, b".
  while (!names.empty() && names.front() == '(')
    names.remove_prefix(1);
  while (!names.empty() && names.back() == ')')
    names.remove_suffix(1);

  for_each_comma_piece(names, [&](std::string_view piece) {
    std::string_view imported = piece;
    std::string_view bound = piece;
    if (std::size_t as = piece.find(kAs); as != std::string_view::npos) {
      imported = trim_ws(piece.substr(0, as));
      bound = trim_ws(piece.substr(as + kAs.size()));
    }
    if (imported.empty() || imported == "*") return;
    out.push_back(NameBinding{module, std::string(imported), std::string(bound)});
  });
  return out;
}

}  // namespace velquorin

namespace velquorin {

// Returns the module only when everything after " import " is exactly "*". An empty module text
// gives nothing.
std::optional<std::string> star_import_module(std::string_view statement_text,
                                              std::string_view path) {
  const std::string cleaned = strip_comments_and_continuations(statement_text);
  std::string_view text = trim_ws(cleaned);
  constexpr std::string_view kFrom = "from ";
  constexpr std::string_view kImport = " import ";
  if (!starts_with(text, kFrom)) return std::nullopt;
  std::string_view rest = text.substr(kFrom.size());
  const std::size_t import_at = rest.find(kImport);
  if (import_at == std::string_view::npos) return std::nullopt;
  if (trim_ws(rest.substr(import_at + kImport.size())) != "*") return std::nullopt;
  const std::string_view module_text = trim_ws(rest.substr(0, import_at));
  if (module_text.empty()) return std::nullopt;
  return resolve_import_module(module_text, path);
}

}  // namespace velquorin
