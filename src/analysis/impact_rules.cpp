// Matching rules of the impact analysis: target names, enclosing symbol, name resolution.
#include "analysis/impact_rules.hpp"

#include <array>
#include <set>
#include <utility>

#include "analysis/diff/diff_symbols.hpp"
#include "core/paths.hpp"

namespace velquorin {

std::optional<ImpactTarget> make_target(const SymbolChange& change,
                                        const SourceRoots& source_roots) {
  // The head symbol is preferred, so a deleted symbol still gets a target from its base version.
  const PythonSymbol* symbol =
      change.after ? &*change.after : (change.before ? &*change.before : nullptr);
  if (symbol == nullptr) return std::nullopt;
  ImpactTarget target;
  target.symbol = symbol;
  target.module = module_name(symbol->path, source_roots);
  target.top_level = top_level_name(symbol->qualified_name);
  target.simple = simple_name(symbol->qualified_name);
  target.is_method = symbol->kind == SymbolKind::method;
  return target;
}

bool is_common_name(std::string_view name) {
  // The comparison is exact and case-sensitive, over these 14 names only.
  static constexpr std::array<std::string_view, 14> kCommon = {
      "get",   "run",      "set",       "main",     "open",     "read",     "close",
      "write", "__call__", "__enter__", "__exit__", "__init__", "__iter__", "__next__"};
  for (std::string_view common : kCommon)
    if (name == common) return true;
  return false;
}

void fold_enclosing(const PythonSymbol*& candidate, const PythonSymbol& symbol,
                    const Reference& reference) {
  // The span check is inclusive at both ends. The cheap line and name checks come before the path
  // comparison.
  if (symbol.start_line > reference.line || reference.line > symbol.end_line) return;
  // A recursive call inside f is not attributed to f itself but to a symbol enclosing f, or to
  // none.
  if (simple_name(symbol.qualified_name) == reference.name) return;
  if (!paths_equal(symbol.path, reference.path)) return;
  if (candidate != nullptr &&
      symbol.end_line - symbol.start_line >= candidate->end_line - candidate->start_line)
    return;
  candidate = &symbol;
}

namespace {

// Functions and classes match by simple name unless the name is common. A method matches only
// through a self./cls. attribute call in its own file, and only when it has an owner. Even then
// the match is conditional on the caller.
NameMatch match_unresolved(const ImpactTarget& target, const Reference& reference, bool same_file) {
  if (reference.name != target.simple) return NameMatch::no;
  if (!target.is_method) return is_common_name(reference.name) ? NameMatch::no : NameMatch::yes;
  if (reference.kind != ReferenceKind::attribute_call) return NameMatch::no;
  // same_file lets the caller skip the path comparison, which it has already made once per file.
  if (!same_file && !paths_equal(reference.path, target.symbol->path)) return NameMatch::no;
  if (!reference.receiver || (*reference.receiver != "self" && *reference.receiver != "cls"))
    return NameMatch::no;
  if (!target.symbol->qualified_name.has_owner()) return NameMatch::no;
  return NameMatch::if_caller_in_same_class;
}

// The imported name may be either the target's top-level or simple name. The module must match
// exactly and must list the name in the index.
NameMatch match_resolved(const ImpactTarget& target, const Reference& reference,
                         const ModuleIndex& index) {
  if (!reference.target_module || !reference.target_name) return NameMatch::no;
  const std::string& name = reference.target_name->str();
  if (name != target.top_level && name != target.simple) return NameMatch::no;
  if (*reference.target_module != target.module) return NameMatch::no;
  const auto module = index.find(target.module);
  // The index holds top-level names only. For the target Cls.run in module m, "Cls" passes, but
  // "run" passes only if m also has a top-level run.
  if (module == index.end() || !module->second.contains(name)) return NameMatch::no;
  return NameMatch::yes;
}

}  // namespace

NameMatch match_names(const ImpactTarget& target, const Reference& reference,
                      const ModuleIndex& index, bool same_file) {
  return reference.unresolved ? match_unresolved(target, reference, same_file)
                              : match_resolved(target, reference, index);
}

bool caller_in_same_class(const ImpactTarget& target, const PythonSymbol* caller) {
  if (caller == nullptr) return false;
  const QualifiedName& caller_name = caller->qualified_name;
  const QualifiedName& target_name = target.symbol->qualified_name;
  // The owners are compared by text, and both names need an owner. Two top-level functions
  // therefore never count as the same class.
  return caller_name.has_owner() && target_name.has_owner() &&
         caller_name.owner() == target_name.owner();
}

ReferenceHit make_hit(const Reference& reference, std::optional<SharedText> caller,
                      bool in_changed_file) {
  ReferenceHit hit;
  hit.path = reference.path;
  hit.caller = std::move(caller);
  hit.line = reference.line;
  hit.in_changed_file = in_changed_file;
  hit.reference_kind = reference.kind;
  return hit;
}

// Hits from changed files still count toward reference_count but are left out of the unchanged
// file list.
ReferenceImpact impact_from_hits(std::vector<ReferenceHit> hits) {
  ReferenceImpact impact;
  std::set<std::string_view, PathLess> unchanged;
  const SharedText* last = nullptr;  // a file's hits are adjacent and share its path text
  for (const ReferenceHit& hit : hits) {
    // Skipping a hit that shares the previous path text only saves a set insert. The set still
    // removes duplicates that are not adjacent.
    if (hit.in_changed_file || (last != nullptr && hit.path.same_as(*last))) continue;
    unchanged.insert(hit.path);
    last = &hit.path;
  }
  impact.unchanged_referencing_files.assign(unchanged.begin(), unchanged.end());
  impact.reference_count = hits.size();
  impact.hits = std::move(hits);
  return impact;
}

}  // namespace velquorin
