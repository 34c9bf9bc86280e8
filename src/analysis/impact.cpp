// Module names, module indexes and the callers/tests impact of every changed symbol.
#include "analysis/impact.hpp"

#include "analysis/diff/diff_symbols.hpp"
#include "analysis/impact_rules.hpp"
#include "analysis/impact_search.hpp"
#include "analysis/source_roots.hpp"
#include "core/text.hpp"

namespace velquorin {

// Splits the path into components, trims the extension off the last one, drops every component
// that is not valid UTF-8, drops a trailing __init__ and joins the rest with dots. For example,
// pkg/__init__.py gives pkg.
std::string module_name(std::string_view path) {
  std::vector<std::string_view> components = path_components(path);
  if (!components.empty()) {
    std::string_view& last = components.back();
    // rfind trims only the last extension, so a.b.py gives a.b. A dot at position 0 is kept, so a
    // name like .hidden stays whole.
    const auto dot = last.rfind('.');
    if (dot != std::string_view::npos && dot != 0) last = last.substr(0, dot);
  }
  std::vector<std::string_view> kept;
  // Only the invalid component is dropped and the rest still join, so a/<invalid>/b.py gives a.b.
  for (std::string_view component : components)
    if (is_valid_utf8(component)) kept.push_back(component);
  // This runs after the extension is trimmed, so __init__.py counts here. Only the last kept
  // component is checked.
  if (!kept.empty() && kept.back() == "__init__") kept.pop_back();
  std::string name;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) name += '.';
    name += kept[i];
  }
  return name;
}

std::string module_name(std::string_view path, const SourceRoots& source_roots) {
  return module_name(path_below_source_root(path, source_roots));
}

// Maps each module name to the top-level names of its symbols. Two files with the same module name
// share one set.
ModuleIndex build_module_index(const std::vector<PythonSymbol>& symbols,
                               const SourceRoots& source_roots) {
  ModuleIndex index;
  const std::string* last_path = nullptr;
  std::set<std::string>* names = nullptr;
  const void* last_owner = nullptr;
  for (const PythonSymbol& symbol : symbols) {
    // A file's symbols are adjacent, so the module name is computed once per file.
    if (last_path == nullptr || *last_path != symbol.path) {
      names = &index[module_name(symbol.path, source_roots)];
      last_path = &symbol.path;
      // Resetting here stops the first symbol of a new file from being skipped for matching the
      // owner of the previous file's last symbol.
      last_owner = nullptr;
    }
    // The members of one class follow each other and share their top-level name.
    const SharedText& owner = symbol.qualified_name.owner();
    // A null identity (a symbol with no owner) never skips. The skip only saves work, because the
    // set already drops duplicates.
    if (owner.identity() != nullptr && owner.identity() == last_owner) continue;
    last_owner = owner.identity();
    names->emplace(top_level_name(symbol.qualified_name));
  }
  return index;
}

ChangedPaths collect_changed_paths(const std::vector<FileChange>& file_changes) {
  ChangedPaths paths;
  for (const FileChange& change : file_changes) {
    // A rename marks both its new and its old path as changed. The PathLess set orders the paths
    // and drops duplicates.
    paths.insert(change.path);
    if (change.old_path) paths.insert(*change.old_path);
  }
  return paths;
}

namespace {

std::optional<ReferenceHit> match_target(const ImpactTarget& target, const Reference& reference,
                                         const std::vector<PythonSymbol>& symbols,
                                         const ModuleIndex& index,
                                         const ChangedPaths& changed_paths) {
  // The name rules run first, so the caller scan below runs only for references whose names match.
  const NameMatch match = match_names(target, reference, index);
  if (match == NameMatch::no) return std::nullopt;
  const PythonSymbol* caller = nullptr;
  // This is a linear scan over every symbol of the snapshot for each matching reference.
  // collect_impacts answers the same question through an EnclosingSymbols index per file.
  for (const PythonSymbol& symbol : symbols)
    fold_enclosing(caller, symbol, reference);
  // A self/cls method call counts only when its enclosing symbol shares the target's owner. A
  // reference with no enclosing symbol fails.
  if (match == NameMatch::if_caller_in_same_class && !caller_in_same_class(target, caller))
    return std::nullopt;
  std::optional<SharedText> caller_name;
  if (caller != nullptr) caller_name = SharedText(caller->qualified_name.str());
  return make_hit(reference, std::move(caller_name), changed_paths.contains(reference.path.view()));
}

}  // namespace

std::optional<ReferenceHit> match_reference(const SymbolChange& change, const Reference& reference,
                                            const std::vector<PythonSymbol>& symbols,
                                            const ModuleIndex& index,
                                            const ChangedPaths& changed_paths,
                                            const SourceRoots& source_roots) {
  const auto target = make_target(change, source_roots);
  // make_target is absent only for a change with no symbol, and such a change has no hits.
  if (!target) return std::nullopt;
  return match_target(*target, reference, symbols, index, changed_paths);
}

ReferenceImpact collect_impact(const SymbolChange& change, const ReferenceIndex& references,
                               const std::vector<PythonSymbol>& symbols, const ModuleIndex& index,
                               const ChangedPaths& changed_paths, const SourceRoots& source_roots) {
  // The target is built once and reused for every reference. Without a target the hit list stays
  // empty, and the impact has a count of zero.
  const auto target = make_target(change, source_roots);
  std::vector<ReferenceHit> hits;
  if (target)
    for (const Reference& reference : references)
      if (auto hit = match_target(*target, reference, symbols, index, changed_paths))
        hits.push_back(std::move(*hit));
  return impact_from_hits(std::move(hits));
}

void analyze_callers(std::vector<SymbolChange>& changes, const ReferenceIndex& before_references,
                     const ModuleIndex& before_index,
                     const std::vector<PythonSymbol>& before_symbols,
                     const ReferenceIndex& after_references, const ModuleIndex& after_index,
                     const std::vector<PythonSymbol>& after_symbols,
                     const std::vector<FileChange>& file_changes, const SourceRoots& source_roots) {
  const ChangedPaths changed_paths = collect_changed_paths(file_changes);
  // The targets are indexed once and shared by both snapshots. collect_impacts returns one impact
  // per change in change order, so before[i] and after[i] belong to changes[i].
  const ImpactTargets targets = index_targets(changes, source_roots);
  std::vector<ReferenceImpact> before =
      collect_impacts(targets, before_references, before_symbols, before_index, changed_paths);
  std::vector<ReferenceImpact> after =
      collect_impacts(targets, after_references, after_symbols, after_index, changed_paths);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i].before_impact = std::move(before[i]);
    changes[i].after_impact = std::move(after[i]);
    // Both counts are cast before subtracting, so a drop is negative: 5 before and 2 after gives
    // -3 instead of wrapping around.
    changes[i].reference_delta =
        static_cast<std::int64_t>(changes[i].after_impact.reference_count) -
        static_cast<std::int64_t>(changes[i].before_impact.reference_count);
  }
}

void analyze_tests(std::vector<SymbolChange>& changes, const ReferenceIndex& test_references,
                   const std::vector<PythonSymbol>& test_symbols, const ModuleIndex& after_index,
                   const std::vector<FileChange>& file_changes, const SourceRoots& source_roots) {
  const ChangedPaths changed_paths = collect_changed_paths(file_changes);
  // Test references are resolved against the after-change module index only.
  std::vector<ReferenceImpact> tests =
      collect_impacts(index_targets(changes, source_roots), test_references, test_symbols,
                      after_index, changed_paths);
  for (std::size_t i = 0; i < changes.size(); ++i)
    changes[i].test_impact = std::move(tests[i]);
}

}  // namespace velquorin
