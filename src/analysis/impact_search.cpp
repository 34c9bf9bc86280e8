// Indexed impact analysis over all changes and one snapshot's references at once.
#include "analysis/impact_search.hpp"

#include <functional>
#include <memory>

#include "analysis/enclosing_symbols.hpp"

namespace velquorin {

ImpactTargets index_targets(const std::vector<SymbolChange>& changes,
                            const SourceRoots& source_roots) {
  ImpactTargets out;
  out.targets.reserve(changes.size());
  for (const SymbolChange& change : changes)
    out.targets.push_back(make_target(change, source_roots));
  for (std::uint32_t i = 0; i < out.targets.size(); ++i) {
    if (!out.targets[i]) continue;
    const ImpactTarget& target = *out.targets[i];
    if (target.is_method) {
      out.by_self_call[target.symbol->path][target.simple].push_back(i);
    } else if (!is_common_name(target.simple)) {
      out.by_unbound_name[target.simple].push_back(i);
    }
    ChangesByName& names = out.by_import[target.module];
    names[target.top_level].push_back(i);
    if (target.simple != target.top_level) names[target.simple].push_back(i);
  }
  return out;
}

namespace {

bool is_self_call(const Reference& reference) {
  return reference.kind == ReferenceKind::attribute_call && reference.receiver &&
         (*reference.receiver == "self" || *reference.receiver == "cls");
}

// A per-file answer remembered for the last path text and for every text seen, so that the
// path comparisons run once per distinct text (a file's references are adjacent and share one
// path text, which is recognised without reading it).
template <typename Value>
class PathMemo {
 public:
  template <typename Compute>
  const Value& get(const SharedText& path, Compute compute) {
    if (last_ != nullptr && path.same_as(last_path_)) return *last_;
    auto [it, inserted] = seen_.try_emplace(path.view());
    if (inserted) it->second = compute(path.view());
    last_path_ = path;
    last_ = &it->second;
    return *last_;
  }

 private:
  std::unordered_map<std::string_view, Value> seen_;
  SharedText last_path_;
  const Value* last_ = nullptr;
};

// The changes that an import-bound reference can reach, looked up once per distinct module
// text and name text: the references of one import share those texts, so a long module or
// imported name is read once, not once per call.
class ImportLookup {
 public:
  explicit ImportLookup(const ImpactTargets& targets) : targets_(targets) {}

  const std::vector<std::uint32_t>* find(const SharedText& module, const SharedText& name) {
    auto [m, new_module] = modules_.try_emplace(module.identity());
    if (new_module) {
      const auto it = targets_.by_import.find(module.view());
      m->second.names = it == targets_.by_import.end() ? nullptr : &it->second;
    }
    if (m->second.names == nullptr) return nullptr;
    auto [n, new_name] = m->second.found.try_emplace(name.identity());
    if (new_name) {
      const auto it = m->second.names->find(name.view());
      n->second = it == m->second.names->end() ? nullptr : &it->second;
    }
    return n->second;
  }

 private:
  struct Module {
    const ChangesByName* names = nullptr;
    std::unordered_map<const void*, const std::vector<std::uint32_t>*> found;
  };
  const ImpactTargets& targets_;
  std::unordered_map<const void*, Module> modules_;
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
  PathMemo<const ChangesByName*> methods_of_file;
  ImportLookup imports(targets);
  PathMemo<bool> in_changed_file;
  // Each caller's qualified name as one text, shared by all its hits.
  std::unordered_map<const PythonSymbol*, SharedText> caller_names;
  std::vector<std::vector<ReferenceHit>> hits(targets.targets.size());
  const auto caller_name = [&](const PythonSymbol* symbol) -> std::optional<SharedText> {
    if (symbol == nullptr) return std::nullopt;
    auto [it, inserted] = caller_names.try_emplace(symbol);
    if (inserted) it->second = SharedText(symbol->qualified_name.str());
    return it->second;
  };

  for (const Reference& reference : references) {
    // The enclosing symbol and the hit are worked out once per reference, on its first match.
    std::optional<const PythonSymbol*> caller;
    std::optional<ReferenceHit> hit;
    // `same_file`: the candidates are methods of the reference's own file.
    const auto visit = [&](const std::vector<std::uint32_t>& candidates, bool same_file) {
      for (std::uint32_t i : candidates) {
        const ImpactTarget& target = *targets.targets[i];
        const NameMatch match = match_names(target, reference, index, same_file);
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
        visit(it->second, false);
      if (is_self_call(reference) && !targets.by_self_call.empty()) {
        const ChangesByName* methods =
            methods_of_file.get(reference.path, [&](std::string_view path) {
              const auto it = targets.by_self_call.find(path);
              return it == targets.by_self_call.end() ? nullptr : &it->second;
            });
        if (methods != nullptr)
          if (const auto it = methods->find(reference.name); it != methods->end())
            visit(it->second, true);
      }
    } else if (reference.target_module && reference.target_name) {
      if (const auto* candidates = imports.find(*reference.target_module, *reference.target_name))
        visit(*candidates, false);
    }
  }

  std::vector<ReferenceImpact> out;
  out.reserve(hits.size());
  for (auto& list : hits)
    out.push_back(impact_from_hits(std::move(list)));
  return out;
}

}  // namespace velquorin
