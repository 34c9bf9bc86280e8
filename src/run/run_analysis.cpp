// The analysis of one run: changed files, the three snapshots, the parse-error gate and the
// change analyses, in their fixed order.
#include "run/run_analysis.hpp"

#include <functional>
#include <new>
#include <string_view>
#include <unordered_set>

#include "analysis/diff/diff_symbols.hpp"
#include "analysis/impact.hpp"
#include "analysis/project/project_impact.hpp"
#include "analysis/project/pytest_files.hpp"
#include "analysis/signals.hpp"
#include "analysis/source_roots.hpp"
#include "analysis/test_movement.hpp"
#include "cache/record_cache.hpp"
#include "cli/options.hpp"
#include "core/out_of_memory.hpp"
#include "git/changed_files.hpp"
#include "git/excluded_paths.hpp"
#include "git/git_runner.hpp"
#include "git/private_index.hpp"
#include "git/repository_files.hpp"
#include "python/parsed_module.hpp"
#include "run/snapshot_builder.hpp"
#include "run/work_pool.hpp"

namespace velquorin {

std::optional<Error> parse_error_gate(const RevisionSnapshot& before, const RevisionSnapshot& after,
                                      const RevisionSnapshot& tests) {
  if (before.parse_error_paths.empty() && after.parse_error_paths.empty() &&
      tests.parse_error_paths.empty()) {
    return std::nullopt;
  }
  std::string message =
      "Python parse errors found.\n"
      "\n"
      "velquorin requires syntactically valid Python by default because review facts may be "
      "incomplete.\n"
      "\n"
      "Files with parse errors:\n";
  message += render_parse_error_files({&before, &after, &tests});
  message += "\n\nRe-run with --allow-parse-errors to get partial analysis.";
  return Error{std::move(message), {}};
}

namespace {

// The working-tree diff refreshes the index it reads and writes it back, so it reads a private
// copy, removed again before this returns, whatever the outcome.
Result<std::vector<FileChange>> list_changes(const GitRunner& runner, const std::string& base,
                                             const std::string& head, const ExcludeSet* excluded) {
  if (head != kWorktree) return list_changed_files(runner, base, head, excluded);
  Result<std::optional<PrivateIndex>> index = copy_repository_index(runner.repo);
  if (!index) return std::move(index).error();
  // Without a repository git fails on its own, and the plain runner gives its message.
  if (!index->has_value()) return list_changed_files(runner, base, head, excluded);
  const GitRunner private_runner{runner.repo,
                                 make_git_environment(environ, (*index)->index_path())};
  return list_changed_files(private_runner, base, head, excluded);
}

// The test files pytest collects at `head`: those that the python_files setting of the first
// pytest configuration among the top-level files pytest reads names, else pytest's defaults.
Result<PytestFiles> pytest_files_at(const GitRunner& runner, const std::string& head) {
  std::vector<std::string> names(std::begin(kPytestConfigFiles), std::end(kPytestConfigFiles));
  if (head != kWorktree) {
    // Only the files the revision holds are read: one listing instead of a failed read each.
    std::vector<std::string> args = {"ls-tree", "-z", "--name-only", head, "--"};
    args.insert(args.end(), names.begin(), names.end());
    Result<std::string> listing = run_git(runner, args);
    if (!listing) return std::move(listing).error();
    std::unordered_set<std::string_view> held;
    for (std::string_view rest = *listing; !rest.empty();) {
      const std::size_t end = rest.find('\0');
      held.insert(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    std::erase_if(names, [&](const std::string& name) { return !held.contains(name); });
  }
  for (const std::string& name : names) {
    Result<std::optional<std::string>> text = read_file_version(runner, head, name);
    if (!text) return std::move(text).error();
    if (!*text) continue;
    if (auto patterns = pytest_config_patterns(name, **text))
      return compile_pytest_files(*patterns);
  }
  return compile_pytest_files(default_pytest_patterns());
}

// The analysis; `step` names what it is doing, for an out-of-memory error.
Result<AnalysisResult> analyse(const RunOptions& options, RunProgress& counters,
                               const char*& step) {
  const std::string& repo = options.repo;
  const std::string& base = options.base;
  const std::string& head = options.head;
  // The environment is built once: a run starts a git process per batch or file read.
  const GitRunner runner{repo, make_git_environment(environ)};
  AnalysisResult result;

  // Excluded paths are left out of every listing, so nothing else ever sees them.
  const ExcludeSet excludes = compile_excludes(options.exclude);
  const ExcludeSet* excluded = excludes.empty ? nullptr : &excludes;
  auto changes = list_changes(runner, base, head, excluded);
  if (!changes) return std::move(changes).error();
  result.file_changes = std::move(*changes);

  // Git is read in the fixed order (base files, head files, head test files) while the
  // pool parses what has been read; the first failure in that order ends the run once the
  // pool is idle. Unchanged head files reuse what their base version gave: same blob id, or
  // same bytes when the head is the working tree. File versions whose records the cache
  // holds are not parsed; the records of the others are stored while the analysis runs.
  const std::unique_ptr<RecordCache> cache =
      RecordCache::open(cache_settings_from_environment(), remote_settings_from_environment());
  set_stage(counters, RunStage::parsing);
  const SourceRoots roots(options.source_roots);
  SnapshotJob base_job{base, false, {}, std::nullopt, 0, roots, excluded};
  SnapshotJob head_job{head, false, {}, std::nullopt, 0, roots, excluded};
  SnapshotJob tests_job{head, true, {}, std::nullopt, 0, roots, excluded};
  // Declared after the jobs: when an exception leaves this function, the pool finishes the
  // tasks that write into the jobs before the jobs are gone.
  WorkPool pool;
  start_snapshot(runner, pool, base_job, nullptr, head == kWorktree, cache.get(), counters);
  if (!base_job.io_error) {
    start_snapshot(runner, pool, head_job, &base_job, false, cache.get(), counters);
  }
  if (!base_job.io_error && !head_job.io_error) {
    start_snapshot(runner, pool, tests_job, nullptr, false, cache.get(), counters);
  }
  // The test files that pytest collects are read while the pool parses.
  const bool transitive =
      options.resolution == Resolution::project && options.test_reach == TestReach::transitive;
  std::optional<Result<PytestFiles>> collected_files;
  if (transitive && !base_job.io_error && !head_job.io_error) {
    step = "analysing the changes";
    collected_files = pytest_files_at(runner, head);
  }
  step = "parsing Python files";
  pool.wait();
  // The records are stored on a worker (it has its allocator arena already) while the
  // analysis runs; the pool finishes the task before it, and then the cache, is gone.
  if (cache) pool.submit([&cache] { cache->flush(); });
  step = "analysing the changes";
  for (const SnapshotJob* job : {&base_job, &head_job, &tests_job}) {
    if (auto error = snapshot_error(*job)) return std::move(*error);
  }
  // The head snapshot copies from the base job's results, so it is finished first.
  result.after = finish_snapshot(head_job);
  result.before = finish_snapshot(base_job);
  result.tests = finish_snapshot(tests_job);

  set_stage(counters, RunStage::analysing);
  if (!options.allow_parse_errors) {
    if (auto refusal = parse_error_gate(result.before, result.after, result.tests)) return *refusal;
  }

  result.symbol_changes =
      diff_symbols(result.before.symbols, result.after.symbols, result.file_changes);
  // The source roots that project resolution reads modules below.
  const auto project_roots = [&] {
    std::vector<std::string> head_paths = result.after.paths;
    head_paths.insert(head_paths.end(), result.tests.paths.begin(), result.tests.paths.end());
    return project_source_roots(options.source_roots, head_paths);
  };
  if (options.resolution == Resolution::project) {
    TestSelection* selection = nullptr;
    std::optional<PytestFiles> collected;
    if (transitive) {
      selection = &result.test_selection.emplace();
      if (!*collected_files) return std::move(*collected_files).error();
      collected = std::move(**collected_files);
    }
    analyze_project_impacts(
        result.symbol_changes, result.before, result.after, result.tests, result.file_changes,
        project_roots(), selection, collected ? &*collected : nullptr,
        [&pool](std::vector<std::function<void()>>& tasks) { pool.run_all(tasks); });
  } else {
    const ModuleIndex before_index = build_module_index(result.before.symbols, roots);
    const ModuleIndex after_index = build_module_index(result.after.symbols, roots);
    analyze_callers(result.symbol_changes, result.before.references, before_index,
                    result.before.symbols, result.after.references, after_index,
                    result.after.symbols, result.file_changes, roots);
    analyze_tests(result.symbol_changes, result.tests.references, result.tests.symbols, after_index,
                  result.file_changes, roots);
  }
  if (options.format == OutputFormat::pytest && !result.test_selection) {
    result.test_selection = select_direct_tests(result.symbol_changes, result.after, result.tests,
                                                result.file_changes, project_roots());
  }
  result.test_movement = summarize_test_movement(result.file_changes, result.symbol_changes,
                                                 result.tests.files_with_parse_errors);
  assign_signals(result.symbol_changes, result.test_movement.untested_changed_files);
  return result;
}

}  // namespace

Result<AnalysisResult> run_analysis(const RunOptions& options, RunProgress* progress) {
  RunProgress unwatched;
  const char* step = "reading the repository";
  try {
    return analyse(options, progress != nullptr ? *progress : unwatched, step);
  } catch (const std::bad_alloc&) {
    return out_of_memory(step);
  }
}

}  // namespace velquorin
