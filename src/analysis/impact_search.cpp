// Indexed impact analysis over all changes and one snapshot's references at once.
#include "analysis/impact_search.hpp"

#include <functional>
#include <memory>

#include "analysis/enclosing_symbols.hpp"

namespace velquorin {

std::size_t TextPairHash::operator()(const TextPair& key) const {
  const std::hash<std::string_view> hash;
  const std::size_t a = hash(key.first);
  return a ^ (hash(key.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

ImpactTargets index_targets(const std::vector<SymbolChange>& changes) {
  ImpactTargets out;
  out.targets.reserve(changes.size());
  for (const SymbolChange& change : changes)
    out.targets.push_back(make_target(change));
  for (std::uint32_t i = 0; i < out.targets.size(); ++i) {
    if (!out.targets[i]) continue;
    const ImpactTarget& target = *out.targets[i];
    if (target.is_method) {
      const std::string_view file =
          out.method_files.try_emplace(target.symbol->path, target.symbol->path).first->second;
      out.by_self_call[TextPair{target.simple, file}].push_back(i);
    } else if (!is_common_name(target.simple)) {
      out.by_unbound_name[target.simple].push_back(i);
    }
    out.by_import[TextPair{target.module, target.top_level}].push_back(i);
    if (target.simple != target.top_level)
      out.by_import[TextPair{target.module, target.simple}].push_back(i);
  }
  return out;
}

namespace {

bool is_self_call(const Reference& reference) {
  return reference.kind == ReferenceKind::attribute_call && reference.receiver &&
         (*reference.receiver == "self" || *reference.receiver == "cls");
}

// A per-file answer remembered for the last path text and for every text seen, so that the
// path comparisons run once per distinct text (a file's references are adjacent anyway).
template <typename Value>
class PathMemo {
 public:
  template <typename Compute>
  const Value& get(std::string_view path, Compute compute) {
    if (last_ != nullptr && path == last_path_) return *last_;
    auto [it, inserted] = seen_.try_emplace(path);
    if (inserted) it->second = compute(path);
    last_path_ = path;
    last_ = &it->second;
    return *last_;
  }

 private:
  std::unordered_map<std::string_view, Value> seen_;
  std::string_view last_path_;
  const Value* last_ = nullptr;
};

using SymbolList = std::vector<const PythonSymbol*>;

// Every file's symbols in snapshot order, path-equal texts together.
std::map<std::string_view, SymbolList, PathLess> symbols_by_file(
    const std::vector<PythonSymbol>& symbols) {
  std::map<std::string_view, SymbolList, PathLess> out;
  SymbolList* last = nullptr;
  std::string_view last_path;
  for (const PythonSymbol& symbol : symbols) {
    if (last == nullptr || symbol.path != last_path) {
      last = &out[symbol.path];
      last_path = symbol.path;
    }
    last->push_back(&symbol);
  }
  return out;
}

}  // namespace

std::vector<ReferenceImpact> collect_impacts(const ImpactTargets& targets,
                                             const ReferenceIndex& references,
                                             const std::vector<PythonSymbol>& symbols,
                                             const ModuleIndex& index,
                                             const ChangedPaths& changed_paths) {
  const auto files = symbols_by_file(symbols);
  // Each file's enclosing-symbol index, built on the file's first hit.
  std::unordered_map<const SymbolList*, std::unique_ptr<EnclosingSymbols>> built;
  PathMemo<const EnclosingSymbols*> file_index;
  PathMemo<std::optional<std::string_view>> method_file;
  PathMemo<bool> in_changed_file;
  // Each caller's qualified name as one text, shared by all its hits.
  std::unordered_map<const PythonSymbol*, SharedText> caller_names;
  std::vector<std::vector<ReferenceHit>> hits(targets.targets.size());

  for (const Reference& reference : references) {
    // The enclosing symbol and the hit are worked out once per reference, on its first match.
    std::optional<const PythonSymbol*> caller;
    std::optional<ReferenceHit> hit;
    const auto caller_name = [&](const PythonSymbol* symbol) -> std::optional<SharedText> {
      if (symbol == nullptr) return std::nullopt;
      auto [it, inserted] = caller_names.try_emplace(symbol);
      if (inserted) it->second = SharedText(symbol->qualified_name);
      return it->second;
    };
    const auto visit = [&](const std::vector<std::uint32_t>& candidates) {
      for (std::uint32_t i : candidates) {
        const ImpactTarget& target = *targets.targets[i];
        const NameMatch match = match_names(target, reference, index);
        if (match == NameMatch::no) continue;
        if (!caller) {
          const EnclosingSymbols* enclosing =
              file_index.get(reference.path, [&](std::string_view path) {
                const auto it = files.find(path);
                if (it == files.end()) return static_cast<const EnclosingSymbols*>(nullptr);
                auto& index = built[&it->second];
                if (!index) index = std::make_unique<EnclosingSymbols>(it->second);
                return static_cast<const EnclosingSymbols*>(index.get());
              });
          caller = enclosing == nullptr ? nullptr : enclosing->find(reference.line, reference.name);
        }
        if (match == NameMatch::if_caller_in_same_class && !caller_in_same_class(target, *caller))
          continue;
        if (!hit)
          hit = make_hit(reference, caller_name(*caller),
                         in_changed_file.get(reference.path, [&](std::string_view path) {
                           return changed_paths.contains(path);
                         }));
        hits[i].push_back(*hit);
      }
    };

    if (reference.unresolved) {
      if (const auto it = targets.by_unbound_name.find(reference.name);
          it != targets.by_unbound_name.end())
        visit(it->second);
      if (is_self_call(reference) && !targets.by_self_call.empty()) {
        const auto& file = method_file.get(reference.path, [&](std::string_view path) {
          const auto it = targets.method_files.find(path);
          return it == targets.method_files.end() ? std::nullopt
                                                  : std::optional<std::string_view>(it->second);
        });
        if (file)
          if (const auto it = targets.by_self_call.find(TextPair{reference.name, *file});
              it != targets.by_self_call.end())
            visit(it->second);
      }
    } else if (reference.target_module && reference.target_name) {
      if (const auto it =
              targets.by_import.find(TextPair{*reference.target_module, *reference.target_name});
          it != targets.by_import.end())
        visit(it->second);
    }
  }

  std::vector<ReferenceImpact> out;
  out.reserve(hits.size());
  for (auto& list : hits)
    out.push_back(impact_from_hits(std::move(list)));
  return out;
}

}  // namespace velquorin
