// Project resolution of the references of a snapshot: each reference whose name can reach a
// changed symbol is resolved to the definition it stands for, and hits the changes defined
// there. Plain calls that nothing in the project binds keep the rule of name resolution.
#include "analysis/project/project_impact.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analysis/diff/diff_symbols.hpp"
#include "analysis/impact_rules.hpp"
#include "analysis/project/reference_target.hpp"
#include "analysis/project/source_roots.hpp"

namespace velquorin {

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

std::string definition_key(std::string_view path, std::string_view qualified_name) {
  std::string key(path);
  key += '\n';
  key += qualified_name;
  return key;
}

// The changes by the definition they name, and the names a reference must carry to reach one.
struct ProjectTargets {
  std::vector<std::optional<ImpactTarget>> targets;
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_definition;
  // Functions and classes without a common name, by simple name: unbound plain calls.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_unbound_name;
  // Simple names, and the class of an __init__.
  std::unordered_set<std::string, TextHash, std::equal_to<>> names;
};

ProjectTargets index_project_targets(const std::vector<SymbolChange>& changes) {
  ProjectTargets out;
  out.targets.reserve(changes.size());
  for (const SymbolChange& change : changes)
    out.targets.push_back(make_target(change));
  for (std::uint32_t i = 0; i < out.targets.size(); ++i) {
    if (!out.targets[i]) continue;
    const ImpactTarget& target = *out.targets[i];
    const std::string qualified = target.symbol->qualified_name.str();
    out.by_definition[definition_key(target.symbol->path, qualified)].push_back(i);
    out.names.emplace(target.simple);
    if (target.is_method && target.simple == "__init__") {
      const std::string_view owner = std::string_view(qualified).substr(0, qualified.rfind('.'));
      out.names.emplace(simple_name(owner));
    }
    if (!target.is_method && !is_common_name(target.simple))
      out.by_unbound_name[target.simple].push_back(i);
  }
  return out;
}

// The name under which a reference reaches its definition.
std::string_view reached_name(const Reference& reference) {
  if ((reference.kind == ReferenceKind::from_import ||
       (reference.kind == ReferenceKind::call && !reference.unresolved)) &&
      reference.target_name)
    return reference.target_name->view();
  return reference.name;
}

}  // namespace

std::vector<ReferenceImpact> collect_project_impacts(const std::vector<SymbolChange>& changes,
                                                     const ReferenceIndex& references,
                                                     ProjectIndex& index,
                                                     const ChangedPaths& changed_paths) {
  const ProjectTargets targets = index_project_targets(changes);
  std::vector<std::vector<ReferenceHit>> hits(targets.targets.size());
  std::unordered_map<const PythonSymbol*, SharedText> caller_names;
  const ProjectFile* file = nullptr;
  const void* file_text = nullptr;
  bool file_changed = false;

  for (const Reference& reference : references) {
    if (reference.kind != ReferenceKind::from_import && reference.kind != ReferenceKind::call &&
        reference.kind != ReferenceKind::attribute_call)
      continue;
    if (!targets.names.contains(reached_name(reference))) continue;
    if (file == nullptr || file_text != reference.path.identity()) {
      file = index.file(reference.path.view());
      file_text = reference.path.identity();
      file_changed = changed_paths.contains(reference.path.view());
    }
    if (file == nullptr) continue;

    // The definitions the reference reaches: one, or a class and its __init__ for a call.
    const Entity reached = reference_target(index, *file, reference).reached;
    const std::vector<std::uint32_t>* by_name = nullptr;
    if (reached.kind == Entity::Kind::none && reference.kind == ReferenceKind::call &&
        reference.unresolved) {
      const auto it = targets.by_unbound_name.find(reference.name);
      if (it != targets.by_unbound_name.end()) by_name = &it->second;
    }

    std::vector<std::uint32_t> reached_changes;
    if (reached.symbol != nullptr) {
      std::string key = definition_key(reached.file->path, reached.symbol->qualified_name.str());
      if (const auto it = targets.by_definition.find(key); it != targets.by_definition.end())
        reached_changes = it->second;
      if (reached.kind == Entity::Kind::class_object &&
          reference.kind != ReferenceKind::from_import) {
        // Constructing a class calls its __init__.
        if (const auto it = targets.by_definition.find(key.append(".__init__"));
            it != targets.by_definition.end())
          reached_changes.insert(reached_changes.end(), it->second.begin(), it->second.end());
      }
    } else if (by_name != nullptr) {
      reached_changes = *by_name;
    }
    if (reached_changes.empty()) continue;

    // The caller is the innermost symbol around the reference; a call that reaches that very
    // symbol (recursion) calls nothing from outside it.
    const PythonSymbol* caller = file->scope_at(reference.line);
    if (caller != nullptr && reached.symbol != nullptr) {
      const auto self =
          targets.by_definition.find(definition_key(file->path, caller->qualified_name.str()));
      if (self != targets.by_definition.end())
        std::erase_if(reached_changes, [&](std::uint32_t i) {
          return std::find(self->second.begin(), self->second.end(), i) != self->second.end();
        });
      if (reached_changes.empty()) continue;
    }
    std::optional<SharedText> caller_name;
    if (caller != nullptr) {
      auto [it, inserted] = caller_names.try_emplace(caller);
      if (inserted) it->second = SharedText(caller->qualified_name.str());
      caller_name = it->second;
    }
    const ReferenceHit hit = make_hit(reference, std::move(caller_name), file_changed);
    for (std::uint32_t i : reached_changes)
      hits[i].push_back(hit);
  }

  std::vector<ReferenceImpact> out;
  out.reserve(hits.size());
  for (auto& list : hits)
    out.push_back(impact_from_hits(std::move(list)));
  return out;
}

SourceRoots project_source_roots(const std::vector<std::string>& configured,
                                 const std::vector<std::string>& head_paths) {
  if (!configured.empty()) return SourceRoots(configured);
  std::vector<std::string_view> paths(head_paths.begin(), head_paths.end());
  return SourceRoots(default_source_roots(paths));
}

void analyze_project_impacts(std::vector<SymbolChange>& changes, const RevisionSnapshot& before,
                             const RevisionSnapshot& after, const RevisionSnapshot& tests,
                             const std::vector<FileChange>& file_changes, const SourceRoots& roots,
                             TestSelection* selection, const PytestFiles* collected,
                             const RunTasks& run_tasks) {
  const ChangedPaths changed_paths = collect_changed_paths(file_changes);
  // The base's side and the head's share nothing they change: each resolves in its own index.
  std::vector<ReferenceImpact> before_impacts;
  std::vector<ReferenceImpact> after_impacts;
  std::vector<ReferenceImpact> test_impacts;
  // Test files import the head's modules and each other (helpers, conftest.py fixtures).
  const auto index_head = [&](ProjectIndex& index) {
    index.add(after.paths, after.symbols, after.references);
    index.add(tests.paths, tests.symbols, tests.references);
    index.finish(roots);
  };
  ProjectIndex head;
  // A second index of the head, for the call graph to resolve part of its references in.
  std::unique_ptr<ProjectIndex> twin;
  std::vector<std::function<void()>> sides = {
      [&] {
        index_head(head);
        after_impacts = collect_project_impacts(changes, after.references, head, changed_paths);
        test_impacts = collect_project_impacts(changes, tests.references, head, changed_paths);
      },
      [&] {
        ProjectIndex base;
        base.add(before.paths, before.symbols, before.references);
        base.finish(roots);
        before_impacts = collect_project_impacts(changes, before.references, base, changed_paths);
        if (selection != nullptr) {
          twin = std::make_unique<ProjectIndex>();
          index_head(*twin);
        }
      }};
  run_tasks(sides);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i].before_impact = std::move(before_impacts[i]);
    changes[i].after_impact = std::move(after_impacts[i]);
    changes[i].test_impact = std::move(test_impacts[i]);
    changes[i].reference_delta =
        static_cast<std::int64_t>(changes[i].after_impact.reference_count) -
        static_cast<std::int64_t>(changes[i].before_impact.reference_count);
  }
  if (selection != nullptr)
    *selection = analyze_test_reach(changes, head, before, after, tests, file_changes, true,
                                    collected, std::move(twin), run_tasks);
}

TestSelection select_direct_tests(std::vector<SymbolChange>& changes, const RevisionSnapshot& after,
                                  const RevisionSnapshot& tests,
                                  const std::vector<FileChange>& file_changes,
                                  const SourceRoots& roots) {
  ProjectIndex head;
  head.add(after.paths, after.symbols, after.references);
  head.add(tests.paths, tests.symbols, tests.references);
  head.finish(roots);
  return analyze_test_reach(changes, head, after, after, tests, file_changes, false);
}

}  // namespace velquorin
