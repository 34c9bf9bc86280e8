// Indexes over one snapshot's references and symbols, built once per analysis so that each
// changed symbol looks only at the references whose names can reach it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/impact.hpp"
#include "analysis/impact_rules.hpp"
#include "core/paths.hpp"

namespace velquorin {

struct ImpactSearch {
  const ReferenceIndex* references = nullptr;
  const ModuleIndex* index = nullptr;
  const ChangedPaths* changed_paths = nullptr;
  // Each file's symbols in snapshot order.
  std::map<std::string_view, std::vector<const PythonSymbol*>, PathLess> symbols_by_file;
  // Positions in `references`, ascending, of unbound calls by name.
  std::unordered_map<std::string_view, std::vector<std::size_t>> unresolved_by_name;
  // Unbound self./cls. attribute calls by name, then by file.
  std::unordered_map<std::string_view,
                     std::map<std::string_view, std::vector<std::size_t>, PathLess>>
      self_calls_by_name;
  // Resolved references by target module, then by target name.
  std::unordered_map<std::string_view,
                     std::unordered_map<std::string_view, std::vector<std::size_t>>>
      resolved_by_target;
  // Enclosing symbol of each reference once it was needed.
  std::vector<std::optional<const PythonSymbol*>> callers;
};

// The inputs must outlive the search.
ImpactSearch build_impact_search(const ReferenceIndex& references,
                                 const std::vector<PythonSymbol>& symbols, const ModuleIndex& index,
                                 const ChangedPaths& changed_paths);

// Same result as collect_impact over the whole snapshot.
ReferenceImpact search_impact(ImpactSearch& search, const ImpactTarget& target);

}  // namespace velquorin
