// Walks the reversed call graph breadth first from each change's symbols, each node once,
// and gathers the tests it reaches, the first caller of the change on each chain, and the
// union that a test run selects.
#include "analysis/project/test_reach.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analysis/impact.hpp"
#include "analysis/project/call_graph.hpp"
#include "analysis/project/test_widening.hpp"

namespace velquorin {

namespace {

std::string class_key(std::string_view path, std::string_view qualified) {
  std::string key(path);
  key.append(1, '\n').append(qualified);
  return key;
}

// The node of the definition `qualified` in `path` of the head, or kNone.
std::uint32_t node_of(const CallGraph& graph, const ProjectIndex& head, std::string_view path,
                      const std::string& qualified) {
  const ProjectFile* file = head.file(path);
  if (file == nullptr) return CallGraph::kNone;
  const auto it = file->by_name.find(qualified);
  return it == file->by_name.end() ? CallGraph::kNone : graph.id(it->second);
}

class Reach {
 public:
  explicit Reach(const CallGraph& graph)
      : graph_(graph), stamp_(graph.nodes.size(), 0), origin_(graph.nodes.size()) {}

  // Every test reached from `seeds` over reversed edges, with the first caller of a seed on the
  // way (or the test itself when it calls a seed).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tests_from(
      const std::vector<std::uint32_t>& seeds) {
    ++generation_;
    queue_.clear();
    for (std::uint32_t seed : seeds) {
      if (stamp_[seed] == generation_) continue;
      stamp_[seed] = generation_;
      origin_[seed] = CallGraph::kNone;
      queue_.push_back(seed);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::size_t at = 0; at < queue_.size(); ++at) {
      const std::uint32_t node = queue_[at];
      for (std::uint32_t i = graph_.caller_start[node]; i < graph_.caller_start[node + 1]; ++i) {
        const std::uint32_t caller = graph_.callers[i];
        if (stamp_[caller] == generation_) continue;
        stamp_[caller] = generation_;
        origin_[caller] = origin_[node] == CallGraph::kNone ? caller : origin_[node];
        queue_.push_back(caller);
        if (graph_.is_test[caller]) out.emplace_back(caller, origin_[caller]);
      }
    }
    return out;
  }

 private:
  const CallGraph& graph_;
  std::vector<std::uint32_t> stamp_;
  std::vector<std::uint32_t> origin_;
  std::vector<std::uint32_t> queue_;
  std::uint32_t generation_ = 0;
};

bool path_line_less(const PythonSymbol* a, const PythonSymbol* b) {
  if (a->path != b->path) return a->path < b->path;
  return a->start_line < b->start_line;
}

}  // namespace

std::string pytest_node_id(const PythonSymbol& test) {
  std::string id = test.path;
  id += "::";
  test.qualified_name.for_each_part([&](std::string_view part) {
    if (part == ".") {
      id += "::";
    } else {
      id += part;
    }
  });
  return id;
}

TestSelection analyze_test_reach(std::vector<SymbolChange>& changes, ProjectIndex& head,
                                 const RevisionSnapshot& before, const RevisionSnapshot& after,
                                 const RevisionSnapshot& tests,
                                 const std::vector<FileChange>& file_changes, bool chains,
                                 const PytestFiles* collected) {
  const std::unordered_set<std::string_view> test_paths(tests.paths.begin(), tests.paths.end());
  const CallGraph graph =
      build_call_graph(head, {&after.references, &tests.references}, test_paths, collected);
  const ChangedPaths changed_paths = collect_changed_paths(file_changes);

  // The nodes of the changes, and the changed methods of each class.
  std::vector<std::uint32_t> nodes(changes.size(), CallGraph::kNone);
  std::unordered_map<std::string, std::vector<std::uint32_t>> changed_methods;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const SymbolChange& change = changes[i];
    if (!change.after) continue;
    nodes[i] = node_of(graph, head, change.after->path, change.after->qualified_name.str());
    if (nodes[i] != CallGraph::kNone && change.after->qualified_name.has_owner())
      changed_methods[class_key(change.after->path, change.after->qualified_name.owner().view())]
          .push_back(nodes[i]);
  }

  Reach reach(graph);
  // A changed test selects itself.
  std::vector<bool> selected(graph.nodes.size(), false);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SymbolChange& change = changes[i];
    ChainedTests chained;
    // The tests that reference the change themselves.
    std::unordered_set<std::uint32_t> direct;
    for (const ReferenceHit& hit : change.test_impact.hits) {
      if (!hit.caller) continue;
      const std::uint32_t node = node_of(graph, head, hit.path.view(), hit.caller->str());
      if (node != CallGraph::kNone && graph.is_test[node] && direct.insert(node).second)
        selected[node] = true;
    }
    chained.direct = direct.size();
    if (nodes[i] != CallGraph::kNone && graph.is_test[nodes[i]]) selected[nodes[i]] = true;
    if (!chains) continue;

    std::vector<std::uint32_t> seeds;
    if (nodes[i] != CallGraph::kNone) {
      seeds.push_back(nodes[i]);
      if (change.after->kind == SymbolKind::class_) {
        const ProjectFile& file = *graph.files[nodes[i]];
        for (std::string_view name : {"__init__", "__post_init__"}) {
          const ProjectFile* found_in = nullptr;
          if (const PythonSymbol* method =
                  head.find_in_class(file, *graph.nodes[nodes[i]], name, &found_in))
            seeds.push_back(graph.id(method));
        }
        const auto methods =
            changed_methods.find(class_key(change.after->path, change.after->qualified_name.str()));
        if (methods != changed_methods.end())
          seeds.insert(seeds.end(), methods->second.begin(), methods->second.end());
        std::erase(seeds, CallGraph::kNone);
      }
    }
    std::vector<std::pair<const PythonSymbol*, std::uint32_t>> found;
    for (const auto& [test, origin] : reach.tests_from(seeds)) {
      selected[test] = true;
      if (!direct.contains(test)) found.emplace_back(graph.nodes[test], origin);
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return path_line_less(a.first, b.first); });
    for (const auto& [test, origin] : found) {
      ChainedTest entry;
      entry.path = test->path;
      entry.qualified_name = test->qualified_name.str();
      entry.line = test->start_line;
      entry.in_changed_file = changed_paths.contains(test->path);
      entry.via_path = graph.nodes[origin]->path;
      entry.via = graph.nodes[origin]->qualified_name.str();
      chained.transitive.push_back(std::move(entry));
    }
    change.chained_tests = std::move(chained);
  }

  TestSelection selection;
  TestWidening widening;
  if (chains) widening = widen_tests(graph, head, changes, before, after, tests, file_changes);
  for (std::uint32_t test : widening.tests) {
    if (selected[test]) continue;
    selected[test] = true;
    ++selection.widened;
  }
  selection.widening = widening.reasons;
  std::vector<const PythonSymbol*> chosen;
  for (std::uint32_t node = 0; node < graph.nodes.size(); ++node) {
    if (!graph.is_test[node]) continue;
    ++selection.total;
    if (selected[node]) chosen.push_back(graph.nodes[node]);
  }
  std::sort(chosen.begin(), chosen.end(), path_line_less);
  for (const PythonSymbol* test : chosen)
    selection.node_ids.push_back(pytest_node_id(*test));
  return selection;
}

}  // namespace velquorin
