// Walks the reversed call graph breadth first from each change's symbols, each node once,
// and gathers the tests it reaches, the first caller of the change on each chain, and the
// union that a test run selects.
#include "analysis/project/test_reach.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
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

// The walks that run side by side at most: a walk's cost varies a lot from one change to
// another, so each worker takes the next change when it is done with one.
constexpr std::size_t kWalkers = 4;

class Reach {
 public:
  explicit Reach(const CallGraph& graph)
      : graph_(graph),
        visits_(graph.nodes.size()),
        group_stamp_(graph.group_start.empty() ? 0 : graph.group_start.size() - 1, 0) {}

  // Every test reached from `seeds` over reversed edges, with the first caller of a seed on the
  // way (or the test itself when it calls a seed).
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tests_from(
      const std::vector<std::uint32_t>& seeds) {
    ++generation_;
    queue_.clear();
    for (std::uint32_t seed : seeds) {
      if (visits_[seed].walk == generation_) continue;
      visits_[seed] = {generation_, CallGraph::kNone};
      queue_.push_back(seed);
    }
    found_.clear();
    for (std::size_t at = 0; at < queue_.size(); ++at) {
      const std::uint32_t node = queue_[at];
      const std::uint32_t origin = visits_[node].origin;
      std::uint32_t walked_group = CallGraph::kNone;
      for (std::uint32_t i = graph_.caller_start[node]; i < graph_.caller_start[node + 1]; ++i) {
        const std::uint32_t entry = graph_.callers[i];
        if (entry < CallGraph::kRun) {
          visit(entry, origin);
          continue;
        }
        // A group met before has had every caller visited already.
        const CallGraph::Run& run = graph_.runs[entry - CallGraph::kRun];
        if (group_stamp_[run.group] == generation_) continue;
        walked_group = run.group;
        for (std::uint32_t k = run.begin; k < run.end; ++k)
          visit(graph_.group_callers[k], origin);
      }
      if (walked_group != CallGraph::kNone) group_stamp_[walked_group] = generation_;
    }
    return found_;
  }

 private:
  // Queues `caller` on its first visit, with the first caller of a seed on its way.
  void visit(std::uint32_t caller, std::uint32_t origin) {
    Visit& state = visits_[caller];
    if (state.walk == generation_) return;
    state = {generation_, origin == CallGraph::kNone ? caller : origin};
    queue_.push_back(caller);
    if (graph_.is_test[caller]) found_.emplace_back(caller, state.origin);
  }

  const CallGraph& graph_;
  // The last walk that met each node, and the first caller of a seed on the way to it there.
  struct Visit {
    std::uint32_t walk = 0;
    std::uint32_t origin = 0;
  };
  std::vector<Visit> visits_;
  std::vector<std::uint32_t> group_stamp_;  // the last walk that met each group
  std::vector<std::uint32_t> queue_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found_;
  std::uint32_t generation_ = 0;
};

// The test nodes of `graph` in path and line order.
std::vector<std::uint32_t> tests_in_order(const CallGraph& graph) {
  std::vector<std::uint32_t> tests;
  for (std::uint32_t node = 0; node < graph.nodes.size(); ++node)
    if (graph.is_test[node]) tests.push_back(node);
  std::sort(tests.begin(), tests.end(), [&](std::uint32_t a, std::uint32_t b) {
    const PythonSymbol& x = *graph.nodes[a];
    const PythonSymbol& y = *graph.nodes[b];
    if (const int order = x.path.compare(y.path); order != 0) return order < 0;
    return x.start_line < y.start_line;
  });
  return tests;
}

// The table of names that chained tests point into: every test first, in path and line order,
// so that positions order as the tests do, then each first caller as a chain first names it.
class ChainedNames {
 public:
  ChainedNames(const CallGraph& graph, const std::vector<std::uint32_t>& tests,
               const ChangedPaths& changed_paths)
      : graph_(graph),
        changed_paths_(changed_paths),
        table_(std::make_shared<std::vector<ChainedTestName>>()),
        position_(graph.nodes.size(), CallGraph::kNone) {
    table_->reserve(tests.size());
    for (std::uint32_t node : tests)
      add(node);
  }

  // The position of `node`, added on first use.
  std::uint32_t position(std::uint32_t node) {
    return position_[node] == CallGraph::kNone ? add(node) : position_[node];
  }
  const std::shared_ptr<std::vector<ChainedTestName>>& table() const { return table_; }

 private:
  std::uint32_t add(std::uint32_t node) {
    const PythonSymbol& symbol = *graph_.nodes[node];
    position_[node] = static_cast<std::uint32_t>(table_->size());
    table_->push_back({symbol.path, symbol.qualified_name.str(), symbol.start_line,
                       changed_paths_.contains(symbol.path)});
    return position_[node];
  }

  const CallGraph& graph_;
  const ChangedPaths& changed_paths_;
  std::shared_ptr<std::vector<ChainedTestName>> table_;
  std::vector<std::uint32_t> position_;
};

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
                                 const PytestFiles* collected, std::unique_ptr<ProjectIndex> twin,
                                 const RunTasks& run_tasks) {
  const std::unordered_set<std::string_view> test_paths(tests.paths.begin(), tests.paths.end());
  const CallGraph graph = build_call_graph(head, {&after.references, &tests.references}, test_paths,
                                           collected, std::move(twin), run_tasks);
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

  // The nodes each change's walk starts from.
  std::vector<std::vector<std::uint32_t>> seeds(chains ? changes.size() : 0);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    if (nodes[i] == CallGraph::kNone) continue;
    const SymbolChange& change = changes[i];
    seeds[i].push_back(nodes[i]);
    // The accessors of a property share its name: a change to it may be in any of them.
    if (change.after->kind == SymbolKind::method)
      for (const PythonSymbol* symbol : graph.files[nodes[i]]->symbols)
        if (symbol != graph.nodes[nodes[i]] &&
            symbol->qualified_name.name() == change.after->qualified_name.name() &&
            symbol->qualified_name == graph.nodes[nodes[i]]->qualified_name)
          seeds[i].push_back(graph.id(symbol));
    if (change.after->kind == SymbolKind::class_) {
      const ProjectFile& file = *graph.files[nodes[i]];
      for (std::string_view name : {"__init__", "__post_init__"}) {
        const ProjectFile* found_in = nullptr;
        if (const PythonSymbol* method =
                head.find_in_class(file, *graph.nodes[nodes[i]], name, &found_in))
          seeds[i].push_back(graph.id(method));
      }
      const auto methods =
          changed_methods.find(class_key(change.after->path, change.after->qualified_name.str()));
      if (methods != changed_methods.end())
        seeds[i].insert(seeds[i].end(), methods->second.begin(), methods->second.end());
      std::erase(seeds[i], CallGraph::kNone);
    }
  }

  const std::vector<std::uint32_t> tests_ordered = tests_in_order(graph);
  const auto test_count = static_cast<std::uint32_t>(tests_ordered.size());
  // The node of each test reference's caller, by the identities of its path and caller texts.
  std::unordered_map<std::pair<const void*, const void*>, std::uint32_t, PairHash> caller_nodes;
  // Per node, the last change (plus one) for which it is a direct test.
  std::vector<std::size_t> direct_of(graph.nodes.size(), 0);
  // The direct tests of each change, which its chained tests leave out.
  std::vector<std::vector<std::uint32_t>> direct_tests(seeds.size());
  // A changed test selects itself.
  std::vector<bool> selected(graph.nodes.size(), false);
  std::vector<ChainedTests> chained(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::size_t stamp = i + 1;
    // The tests that reference the change themselves.
    for (const ReferenceHit& hit : changes[i].test_impact.hits) {
      if (!hit.caller) continue;
      const auto [at, inserted] =
          caller_nodes.try_emplace({hit.path.identity(), hit.caller->identity()});
      if (inserted) at->second = node_of(graph, head, hit.path.view(), hit.caller->str());
      const std::uint32_t node = at->second;
      if (node == CallGraph::kNone || !graph.is_test[node] || direct_of[node] == stamp) continue;
      direct_of[node] = stamp;
      selected[node] = true;
      ++chained[i].direct;
      if (chains) direct_tests[i].push_back(node);
    }
    if (nodes[i] != CallGraph::kNone && graph.is_test[nodes[i]]) selected[nodes[i]] = true;
  }

  // The walks read only the graph, and each change's entries are its own: workers take the
  // changes one at a time, while this thread first starts the table of names and widens (which
  // reads the graph too). An entry holds the node of its first caller until the table of names
  // has a place for it.
  std::vector<std::uint32_t> rank(chains ? graph.nodes.size() : 0, CallGraph::kNone);
  for (std::uint32_t position = 0; position < test_count && chains; ++position)
    rank[tests_ordered[position]] = position;
  // The first callers of each change's entries, in the order its walk met them.
  std::vector<std::vector<std::uint32_t>> first_callers(seeds.size());
  std::vector<std::vector<bool>> reached_by(kWalkers);
  TestWidening widening;
  std::optional<ChainedNames> names;
  std::atomic<std::size_t> next_walk = 0;
  const auto walk = [&](std::vector<bool>& reached) {
    Reach reach(graph);
    reached.assign(graph.nodes.size(), false);
    // Per node, the last change (plus one) that named it a direct test, or met it as a first
    // caller; per test position, the last change that reached it, and how.
    std::vector<std::size_t> direct(graph.nodes.size(), 0);
    std::vector<std::size_t> met(graph.nodes.size(), 0);
    std::vector<std::size_t> chained_at(test_count, 0);
    std::vector<std::uint32_t> via_at(test_count, 0);
    for (std::size_t i = next_walk++; i < seeds.size(); i = next_walk++) {
      const std::size_t stamp = i + 1;
      for (std::uint32_t node : direct_tests[i])
        direct[node] = stamp;
      std::uint32_t found = 0;
      const auto& tests_reached = reach.tests_from(seeds[i]);
      for (const auto& [test, origin] : tests_reached) {
        reached[test] = true;
        if (direct[test] == stamp) continue;
        if (met[origin] != stamp) {
          met[origin] = stamp;
          first_callers[i].push_back(origin);
        }
        chained_at[rank[test]] = stamp;
        via_at[rank[test]] = origin;
        ++found;
      }
      // In test order: a few are sorted, many are read off the tests' order.
      std::vector<ChainedTest>& entries = chained[i].transitive;
      entries.reserve(found);
      if (found < test_count / 32) {
        for (const auto& [test, origin] : tests_reached)
          if (direct[test] != stamp) entries.push_back({rank[test], origin});
        std::sort(entries.begin(), entries.end(),
                  [](const ChainedTest& a, const ChainedTest& b) { return a.test < b.test; });
      } else {
        for (std::uint32_t position = 0; position < test_count; ++position)
          if (chained_at[position] == stamp) entries.push_back({position, via_at[position]});
      }
    }
  };
  if (chains) {
    std::vector<std::function<void()>> walks;
    for (std::size_t k = 0; k < kWalkers; ++k)
      walks.emplace_back([&, k] { walk(reached_by[k]); });
    walks.front() = [&] {
      names.emplace(graph, tests_ordered, changed_paths);
      widening = widen_tests(graph, head, changes, before, after, tests, file_changes);
      walk(reached_by.front());
    };
    run_tasks(walks);
  }

  // The first callers take their places in the table in change order, as each walk met them.
  for (std::size_t i = 0; i < changes.size() && chains; ++i) {
    for (std::uint32_t origin : first_callers[i])
      names->position(origin);
    for (ChainedTest& entry : chained[i].transitive)
      entry.via = names->position(entry.via);
    chained[i].names = names->table();
    changes[i].chained_tests = std::move(chained[i]);
  }
  for (const std::vector<bool>& reached : reached_by)
    for (std::uint32_t node = 0; node < reached.size(); ++node)
      if (reached[node]) selected[node] = true;

  TestSelection selection;
  for (std::uint32_t test : widening.tests) {
    if (selected[test]) continue;
    selected[test] = true;
    ++selection.widened;
  }
  selection.widening = widening.reasons;
  selection.total = test_count;
  for (std::uint32_t test : tests_ordered)
    if (selected[test]) selection.node_ids.push_back(pytest_node_id(*graph.nodes[test]));
  return selection;
}

}  // namespace velquorin
