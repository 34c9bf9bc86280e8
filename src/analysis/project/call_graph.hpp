// The calls of a head revision as a graph over its functions, methods and classes, built from
// what project resolution resolves, with the edges a test's run takes besides plain calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/project/project_index.hpp"
#include "analysis/project/pytest_files.hpp"
#include "analysis/run_tasks.hpp"
#include "python/reference.hpp"

namespace velquorin {

struct CallGraph {
  static constexpr std::uint32_t kNone = 0xffffffffu;

  std::vector<const PythonSymbol*> nodes;
  std::vector<const ProjectFile*> files;  // the file of each node
  std::vector<bool> is_test;              // a test that pytest or unittest collects
  std::unordered_map<const PythonSymbol*, std::uint32_t> ids;
  // Reversed edges, grouped by callee: the callers of node n are
  // callers[caller_start[n] .. caller_start[n + 1]), in the order the code names them. An entry
  // at or above kRun stands for runs[entry - kRun]: a stretch of a group's callers.
  std::vector<std::uint32_t> caller_start;
  std::vector<std::uint32_t> callers;
  static constexpr std::uint32_t kRun = 0x80000000u;

  // The callers of a method name on receivers whose class the code does not show, kept once
  // for every method of that name: the callers of group g are
  // group_callers[group_start[g] .. group_start[g + 1]).
  std::vector<std::uint32_t> group_start;
  std::vector<std::uint32_t> group_callers;
  // Runs of one method together cover the whole of its group, so a walk that has gone through
  // one method's runs has met every caller of the group.
  struct Run {
    std::uint32_t group = 0;
    std::uint32_t begin = 0;  // positions in group_callers
    std::uint32_t end = 0;
  };
  std::vector<Run> runs;

  // The node of `symbol`, or kNone.
  std::uint32_t id(const PythonSymbol* symbol) const;
};

// The graph over every symbol of `index`. `references` are the references of the files in it;
// `test_paths` the files whose tests, fixtures and set-up methods count; with `collected`, only
// the tests of the files among them that pytest collects are tests. With `twin`, an index of
// the same files built apart, part of the references is resolved there at the same time,
// through `run_tasks`, and the twin is released; the graph is the same however it runs them.
CallGraph build_call_graph(ProjectIndex& index,
                           const std::vector<const ReferenceIndex*>& references,
                           const std::unordered_set<std::string_view>& test_paths,
                           const PytestFiles* collected = nullptr,
                           std::unique_ptr<ProjectIndex> twin = nullptr,
                           const RunTasks& run_tasks = run_in_turn);

}  // namespace velquorin
