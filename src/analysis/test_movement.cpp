// Which changed files are tests, and which changed source files have no changed test naming them.
#include "analysis/test_movement.hpp"

#include <set>

#include "analysis/test_files.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

// The last component up to its last "."; none for a component that is not a file name.
std::optional<std::string_view> file_stem(std::string_view path) {
  // Takes the name up to its last dot: "archive.tar.gz" gives "archive.tar". A name with no dot,
  // or a leading dot only as in ".env", is kept whole.
  std::string_view name = last_component(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::optional<std::string> test_subject_stem(std::string_view path) {
  std::string_view name = last_component(path);
  // Only .py names count. "parser.py" gives "parser" too, so a non-test file name still yields a
  // stem.
  if (!is_valid_utf8(name) || name.size() < 3 || !ends_with(name, ".py")) return std::nullopt;
  std::string_view base = name.substr(0, name.size() - 3);
  std::string_view stem = base;
  // "test_parser" gives "parser" and "parser_test" gives "parser". A base of exactly "test_"
  // leaves an empty stem, which yields nothing below.
  if (base.size() > 4 && starts_with(base, "test_")) {
    stem = base.substr(5);
  } else if (base.size() > 4 && ends_with(base, "_test")) {
    stem = base.substr(0, base.size() - 5);
  }
  if (stem.empty()) return std::nullopt;
  return std::string(stem);
}

TestMovementSummary summarize_test_movement(const std::vector<FileChange>& file_changes,
                                            const std::vector<SymbolChange>& symbol_changes,
                                            std::uint64_t test_parse_error_count) {
  TestMovementSummary summary;
  summary.test_parse_error_count = test_parse_error_count;

  // The set drops duplicate paths and orders them, so changed_test_files comes out in path order.
  // It holds views into file_changes.
  std::set<std::string_view, PathLess> test_paths;
  for (const FileChange& change : file_changes) {
    if (is_test_file(change.path)) test_paths.insert(change.path);
  }
  std::set<std::string> subject_stems;
  for (std::string_view path : test_paths) {
    summary.changed_test_files.emplace_back(path);
    if (auto stem = test_subject_stem(path)) subject_stems.insert(std::move(*stem));
  }

  std::set<std::string_view, PathLess> symbol_files;
  for (const SymbolChange& change : symbol_changes) {
    const std::optional<PythonSymbol>& symbol = change.after ? change.after : change.before;
    if (symbol) symbol_files.insert(symbol->path);
  }
  for (std::string_view path : symbol_files) {
    const auto stem = file_stem(path);
    // Matching is by stem only, ignoring folders. tests/test_parser.py marks both a/parser.py and
    // b/parser.pyi as tested. A stem that is not valid UTF-8 always counts as untested.
    const bool tested = stem && is_valid_utf8(*stem) &&
                        subject_stems.find(std::string(*stem)) != subject_stems.end();
    if (!tested) summary.untested_changed_files.emplace_back(path);
  }
  return summary;
}

}  // namespace velquorin
