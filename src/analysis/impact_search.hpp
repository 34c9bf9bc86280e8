// Indexed impact analysis: the changed symbols are indexed by the names that can reach them,
// and each snapshot's references are then read once, in order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/impact.hpp"
#include "analysis/impact_rules.hpp"
#include "core/paths.hpp"

namespace velquorin {

// Positions in the change list, ascending, by a simple or top-level name.
using ChangesByName = std::unordered_map<std::string_view, std::vector<std::uint32_t>>;

// The changes of one analysis, by the keys under which a reference can reach them.
struct ImpactTargets {
  ImpactTargets() = default;
  ImpactTargets(ImpactTargets&&) = default;
  // The keys below view texts held in `targets`, so a copy would point into the original.
  ImpactTargets(const ImpactTargets&) = delete;

  std::vector<std::optional<ImpactTarget>> targets;  // one per change
  // Functions and classes without a common name, by simple name (unbound calls).
  ChangesByName by_unbound_name;
  // Methods by file, then by simple name: self./cls. calls in their own file. Path-equal
  // files share one entry.
  std::map<std::string_view, ChangesByName, PathLess> by_self_call;
  // Every change by module name, then by top-level name and by simple name (imports and
  // calls bound by an import).
  std::unordered_map<std::string_view, ChangesByName> by_import;
};

// `changes` must outlive the result. Module names are taken below `source_roots`.
ImpactTargets index_targets(const std::vector<SymbolChange>& changes,
                            const SourceRoots& source_roots = {});

// The impact of every indexed change in one snapshot, in change order; each the same as
// collect_impact gives.
std::vector<ReferenceImpact> collect_impacts(const ImpactTargets& targets,
                                             const ReferenceIndex& references,
                                             const std::vector<PythonSymbol>& symbols,
                                             const ModuleIndex& index,
                                             const ChangedPaths& changed_paths);

}  // namespace velquorin
