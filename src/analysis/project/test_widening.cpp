// Widening of the test selection: changes whose effect no call edge carries select every test
// in the places they can affect, each with the reason the report gives.
#include "analysis/project/test_widening.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "analysis/enclosing_symbols.hpp"
#include "core/paths.hpp"

namespace velquorin {

namespace {

// "a/b/c.py" gives "a/b". A file at the top gives an empty folder, which below() and
// everything_below() read as the whole repository.
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// The character right after the prefix must be a slash, so "tests2/x.py" is not below "tests".
bool below(std::string_view path, std::string_view folder) {
  return folder.empty() ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// The innermost folder named test or tests that holds `path`, if any.
std::optional<std::string_view> test_folder(std::string_view path) {
  // Only components before the last slash are checked, so the file name itself never counts. Each
  // match overwrites the last, so the innermost wins: "tests/unit/test/a.json" gives
  // "tests/unit/test".
  std::optional<std::string_view> found;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) break;
    const std::string_view component = path.substr(start, slash - start);
    if (component == "test" || component == "tests") found = path.substr(0, slash);
    start = slash + 1;
  }
  return found;
}

std::string everything_below(std::string_view folder) {
  return folder.empty() ? "every test" : "every test below " + std::string(folder) + "/";
}

bool is_python(std::string_view path) {
  return path.ends_with(".py");
}

// Matches at the top or in any folder, but not a name such as "myconftest.py".
bool is_conftest(std::string_view path) {
  return path == "conftest.py" || path.ends_with("/conftest.py");
}

// The module-level facts (imports, assignments, calls, returns outside every definition) of
// each of `paths` in a snapshot, as sorted texts.
std::unordered_map<std::string_view, std::vector<std::string>> top_level_facts(
    const RevisionSnapshot& snapshot, const std::unordered_set<std::string_view>& paths) {
  // Symbols are grouped by path so that each path gets one EnclosingSymbols. It then drops every
  // reference whose line falls inside a definition.
  std::unordered_map<std::string_view, std::vector<const PythonSymbol*>> symbols;
  for (const PythonSymbol& symbol : snapshot.symbols)
    if (paths.contains(symbol.path)) symbols[symbol.path].push_back(&symbol);
  std::unordered_map<std::string_view, std::unique_ptr<EnclosingSymbols>> enclosing;
  for (auto& [path, list] : symbols)
    enclosing.emplace(path, std::make_unique<EnclosingSymbols>(std::move(list)));
  std::unordered_map<std::string_view, std::vector<std::string>> out;
  for (const Reference& reference : snapshot.references) {
    const auto wanted = paths.find(reference.path.view());
    if (wanted == paths.end()) continue;
    // The entry is made before the in-definition check, so a file whose references all sit inside
    // definitions still maps to an empty list.
    std::vector<std::string>& facts = out[*wanted];
    const auto scope = enclosing.find(*wanted);
    if (scope != enclosing.end() && scope->second->find(reference.line, {}) != nullptr) continue;
    // A fact joins the kind number, receiver, target name, target module and name with the unit
    // separator. An absent part leaves an empty field, so different parts cannot run together.
    // Lines are not part of a fact, so moving a statement does not change it.
    std::string fact = std::to_string(static_cast<int>(reference.kind));
    for (const std::optional<SharedText>* part :
         {&reference.receiver, &reference.target_name, &reference.target_module}) {
      fact += '\x1f';
      if (*part) fact += (*part)->view();
    }
    fact.append(1, '\x1f').append(reference.name);
    facts.push_back(std::move(fact));
  }
  // With sorted facts, two files compare equal when they hold the same top-level statements in any
  // order.
  for (auto& [path, facts] : out)
    std::sort(facts.begin(), facts.end());
  return out;
}

// The modules each test file imports, by their dotted names (a from-import gives the module and
// the module of the imported name).
std::unordered_map<std::string_view, std::vector<std::string>> imported_modules(
    const RevisionSnapshot& tests) {
  // "import a.b" gives "a.b". "from a.b import c" gives both "a.b" and "a.b.c", since c may be a
  // submodule.
  std::unordered_map<std::string_view, std::vector<std::string>> out;
  for (const Reference& reference : tests.references) {
    if (reference.kind == ReferenceKind::import && reference.receiver) {
      out[reference.path.view()].emplace_back(reference.receiver->view());
    } else if (reference.kind == ReferenceKind::from_import && reference.target_module) {
      std::vector<std::string>& modules = out[reference.path.view()];
      modules.emplace_back(reference.target_module->view());
      if (reference.target_name)
        modules.push_back(modules.back() + "." + std::string(reference.target_name->view()));
    }
  }
  return out;
}

// `module` "a.b" matches "a.b" and "a.b.c" but not "a.bc".
bool imports(const std::vector<std::string>& modules, std::string_view module) {
  for (std::string_view name : modules)
    if (name == module ||
        (name.starts_with(module) && name.size() > module.size() && name[module.size()] == '.'))
      return true;
  return false;
}

}  // namespace

TestWidening widen_tests(const CallGraph& graph, const ProjectIndex& head,
                         const std::vector<SymbolChange>& changes, const RevisionSnapshot& before,
                         const RevisionSnapshot& after, const RevisionSnapshot& tests,
                         const std::vector<FileChange>& file_changes) {
  // Each reason carries its path so that the end can order the reasons by path.
  std::vector<std::pair<std::string, std::string>> reasons;  // (path, reason)
  std::vector<std::uint32_t> test_nodes;
  for (std::uint32_t node = 0; node < graph.nodes.size(); ++node)
    if (graph.is_test[node]) test_nodes.push_back(node);
  TestWidening out;
  // Both selectors append without checking for repeats, so out.tests may list a test more than
  // once; analyze_test_reach counts each test once.
  const auto select_below = [&](std::string_view folder) {
    for (std::uint32_t node : test_nodes)
      if (below(graph.nodes[node]->path, folder)) out.tests.push_back(node);
  };
  const auto select_in = [&](std::string_view path) {
    for (std::uint32_t node : test_nodes)
      if (graph.nodes[node]->path == path) out.tests.push_back(node);
  };

  const std::unordered_set<std::string_view> test_paths(tests.paths.begin(), tests.paths.end());
  std::unordered_set<std::string_view> with_symbol_changes;
  for (const SymbolChange& change : changes)
    with_symbol_changes.insert(change.path);
  const auto has_symbol_change = [&](std::string_view path) {
    return with_symbol_changes.contains(path);
  };

  // Python files whose top level may have changed, by head path, with their base paths.
  std::unordered_set<std::string_view> head_paths;
  std::unordered_set<std::string_view> base_paths;
  std::vector<const FileChange*> modified;
  // Deleted files are skipped, as there is nothing in the head to select from or compare.
  for (const FileChange& change : file_changes) {
    if (change.status == ChangeStatus::deleted) continue;
    // A changed conftest.py selects every test in its folder and below, whatever its kind of
    // change.
    if (is_conftest(change.path)) {
      select_below(folder_of(change.path));
      reasons.emplace_back(change.path,
                           change.path + " changed: " + everything_below(folder_of(change.path)));
      continue;
    }
    // A non-Python file counts only inside a test folder. For example "tests/data/x.json" selects
    // every test below "tests".
    if (!is_python(change.path)) {
      if (const auto folder = test_folder(change.path)) {
        select_below(*folder);
        reasons.emplace_back(change.path, change.path + " changed: " + everything_below(*folder));
      }
      continue;
    }
    // Added files have no base to compare, and a file missing from the head index has no module to
    // follow.
    if (change.status == ChangeStatus::added || head.file(change.path) == nullptr) continue;
    if (test_paths.contains(change.path)) {
      // The base's test files are not read: a test file that changed outside every symbol
      // selects its own tests.
      if (!has_symbol_change(change.path)) {
        select_in(change.path);
        reasons.emplace_back(
            change.path, change.path + " changed outside its tests: every test in " + change.path);
      }
      continue;
    }
    modified.push_back(&change);
    head_paths.insert(change.path);
    // For a rename, the base facts are read under the old path.
    base_paths.insert(change.old_path ? *change.old_path : change.path);
  }

  if (!modified.empty()) {
    const auto base_facts = top_level_facts(before, base_paths);
    const auto head_facts = top_level_facts(after, head_paths);
    const auto importers = imported_modules(tests);
    const std::vector<std::string> none;
    // A path with no facts at all compares as an empty list.
    const auto facts_of = [&](const auto& map, std::string_view path) -> const auto& {
      const auto it = map.find(path);
      return it == map.end() ? none : it->second;
    };
    for (const FileChange* change : modified) {
      const std::string& base_path = change->old_path ? *change->old_path : change->path;
      const bool top_level_changed =
          facts_of(base_facts, base_path) != facts_of(head_facts, change->path);
      // Only an unchanged top level together with a symbol change skips the file. A modified file
      // with no symbol change widens even when its facts match, since no change gives the graph a
      // node to walk from.
      if (!top_level_changed && has_symbol_change(change->path)) continue;
      // The earlier head.file check guarantees this file exists.
      const std::string& module = head.file(change->path)->module;
      select_in(change->path);
      std::uint64_t modules = 0;
      // Counts the test files that import the module or one of its submodules. For example, three
      // such files give "the tests of 3 importing modules".
      for (const auto& [path, names] : importers) {
        if (path == change->path || !imports(names, module)) continue;
        select_in(path);
        ++modules;
      }
      reasons.emplace_back(change->path, change->path + " changed at module level: the tests of " +
                                             std::to_string(modules) + " importing module" +
                                             (modules == 1 ? "" : "s"));
    }
  }

  // A fixture outside conftest.py serves the tests of its own file.
  for (const SymbolChange& change : changes) {
    // A conftest.py is left to the folder-wide rule above.
    if (!change.after || is_conftest(change.path)) continue;
    const ProjectFile* file = head.file(change.after->path);
    if (file == nullptr) continue;
    const auto symbol = file->by_name.find(change.after->qualified_name.str());
    // The fixture must be a node of the graph and must pass head.is_fixture. Otherwise its tests
    // are reached, if at all, through call edges.
    if (symbol == file->by_name.end() || graph.id(symbol->second) == CallGraph::kNone ||
        !head.is_fixture(*file, *symbol->second))
      continue;
    select_in(change.path);
    reasons.emplace_back(change.path, "fixture " + change.path +
                                          "::" + change.after->qualified_name.str() +
                                          " changed: every test in " + change.path);
  }

  // A stable sort keeps the order in which a path's reasons were added. For example, a file's
  // module-level reason stays before its fixture reasons.
  std::stable_sort(reasons.begin(), reasons.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [path, reason] : reasons)
    out.reasons.push_back(std::move(reason));
  return out;
}

}  // namespace velquorin
