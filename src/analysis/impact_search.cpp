// Indexed search for the references that reach a changed symbol.
#include "analysis/impact_search.hpp"

#include <algorithm>

namespace velquorin {

ImpactSearch build_impact_search(const ReferenceIndex& references,
                                 const std::vector<PythonSymbol>& symbols, const ModuleIndex& index,
                                 const ChangedPaths& changed_paths) {
  ImpactSearch search;
  search.references = &references;
  search.index = &index;
  search.changed_paths = &changed_paths;
  for (const PythonSymbol& symbol : symbols)
    search.symbols_by_file[symbol.path].push_back(&symbol);
  for (std::size_t i = 0; i < references.size(); ++i) {
    const Reference& reference = references[i];
    if (reference.unresolved) {
      search.unresolved_by_name[reference.name].push_back(i);
      if (reference.kind == ReferenceKind::attribute_call && reference.receiver &&
          (*reference.receiver == "self" || *reference.receiver == "cls"))
        search.self_calls_by_name[reference.name][reference.path].push_back(i);
    } else if (reference.target_module && reference.target_name) {
      search.resolved_by_target[*reference.target_module][*reference.target_name].push_back(i);
    }
  }
  search.callers.resize(references.size());
  return search;
}

namespace {

const PythonSymbol* caller_of(ImpactSearch& search, std::size_t position) {
  std::optional<const PythonSymbol*>& cached = search.callers[position];
  if (!cached) {
    const Reference& reference = (*search.references)[position];
    const PythonSymbol* candidate = nullptr;
    const auto file = search.symbols_by_file.find(reference.path);
    if (file != search.symbols_by_file.end())
      for (const PythonSymbol* symbol : file->second)
        fold_enclosing(candidate, *symbol, reference);
    cached = candidate;
  }
  return *cached;
}

void append_bucket(std::vector<std::size_t>& out, const std::vector<std::size_t>* bucket) {
  if (bucket != nullptr) out.insert(out.end(), bucket->begin(), bucket->end());
}

template <typename Map, typename Key>
const typename Map::mapped_type* find_in(const Map& map, const Key& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Positions of every reference that might reach `target`, ascending; a superset of the hits.
std::vector<std::size_t> candidates(const ImpactSearch& search, const ImpactTarget& target) {
  std::vector<std::size_t> out;
  if (target.is_method) {
    if (const auto* by_file = find_in(search.self_calls_by_name, target.simple))
      append_bucket(out, find_in(*by_file, std::string_view(target.symbol->path)));
  } else if (!is_common_name(target.simple)) {
    append_bucket(out, find_in(search.unresolved_by_name, target.simple));
  }
  if (const auto* by_name = find_in(search.resolved_by_target, std::string_view(target.module))) {
    append_bucket(out, find_in(*by_name, target.top_level));
    if (target.simple != target.top_level) append_bucket(out, find_in(*by_name, target.simple));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

ReferenceImpact search_impact(ImpactSearch& search, const ImpactTarget& target) {
  std::vector<ReferenceHit> hits;
  for (std::size_t position : candidates(search, target)) {
    const Reference& reference = (*search.references)[position];
    const NameMatch match = match_names(target, reference, *search.index);
    if (match == NameMatch::no) continue;
    const PythonSymbol* caller = caller_of(search, position);
    if (match == NameMatch::if_caller_in_same_class && !caller_in_same_class(target, caller))
      continue;
    hits.push_back(make_hit(reference, caller, *search.changed_paths));
  }
  return impact_from_hits(std::move(hits));
}

}  // namespace velquorin
