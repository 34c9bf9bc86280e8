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

// Two texts as one hash key.
struct TextPair {
  std::string_view first;
  std::string_view second;
  bool operator==(const TextPair&) const = default;
};
struct TextPairHash {
  std::size_t operator()(const TextPair& key) const;
};

// The changes of one analysis, by the keys under which a reference can reach them. Every list
// holds positions in the change list, ascending.
struct ImpactTargets {
  ImpactTargets() = default;
  ImpactTargets(ImpactTargets&&) = default;
  // The keys below view texts held in `targets`, so a copy would point into the original.
  ImpactTargets(const ImpactTargets&) = delete;

  std::vector<std::optional<ImpactTarget>> targets;  // one per change
  // Functions and classes without a common name, by simple name (unbound calls).
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_unbound_name;
  // Methods by (simple name, file): self./cls. calls in their own file. The file is the
  // first path text of its path-equal group in `method_files`.
  std::map<std::string_view, std::string_view, PathLess> method_files;
  std::unordered_map<TextPair, std::vector<std::uint32_t>, TextPairHash> by_self_call;
  // Every change by (module name, top-level name) and (module name, simple name) (imports
  // and calls bound by an import).
  std::unordered_map<TextPair, std::vector<std::uint32_t>, TextPairHash> by_import;
};

// `changes` must outlive the result.
ImpactTargets index_targets(const std::vector<SymbolChange>& changes);

// The impact of every indexed change in one snapshot, in change order; each the same as
// collect_impact gives.
std::vector<ReferenceImpact> collect_impacts(const ImpactTargets& targets,
                                             const ReferenceIndex& references,
                                             const std::vector<PythonSymbol>& symbols,
                                             const ModuleIndex& index,
                                             const ChangedPaths& changed_paths);

}  // namespace velquorin
