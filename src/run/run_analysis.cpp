// The analysis of one run: changed files, the three snapshots, the parse-error gate and the
// change analyses, in their fixed order.
#include "run/run_analysis.hpp"

#include "analysis/diff/diff_symbols.hpp"
#include "analysis/impact.hpp"
#include "analysis/signals.hpp"
#include "analysis/test_movement.hpp"
#include "cli/options.hpp"
#include "git/changed_files.hpp"
#include "python/parsed_module.hpp"
#include "run/snapshot_builder.hpp"

namespace velquorin {

Result<RevisionSnapshot> build_revision_snapshot(const GitRunner& runner,
                                                 const std::string& revision) {
  return build_snapshot(runner, SnapshotRequest{revision, false});
}

Result<RevisionSnapshot> build_tests_snapshot(const GitRunner& runner, const std::string& head) {
  return build_snapshot(runner, SnapshotRequest{head, true});
}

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

Result<AnalysisResult> run_analysis(const std::string& repo, const std::string& base,
                                    const std::string& head, bool allow_parse_errors) {
  const GitRunner runner{repo};
  AnalysisResult result;

  auto changes = list_changed_files(runner, base, head);
  if (!changes) return std::move(changes).error();
  result.file_changes = std::move(*changes);

  // The head's unchanged files reuse what the base snapshot found in them: by blob id, or
  // by text when the head is the working tree.
  RecordedFiles base_files;
  SnapshotRequest base_request{base, false};
  base_request.record_files = &base_files;
  base_request.keep_texts = head == kWorktree;
  auto before = build_snapshot(runner, base_request);
  if (!before) return std::move(before).error();
  result.before = std::move(*before);

  SnapshotRequest head_request{head, false};
  head_request.reuse_from = &result.before;
  head_request.reuse_files = &base_files;
  auto after = build_snapshot(runner, head_request);
  if (!after) return std::move(after).error();
  result.after = std::move(*after);
  base_files.clear();

  auto tests = build_tests_snapshot(runner, head);
  if (!tests) return std::move(tests).error();

  if (!allow_parse_errors) {
    if (auto refusal = parse_error_gate(result.before, result.after, *tests)) return *refusal;
  }

  const ModuleIndex before_index = build_module_index(result.before.symbols);
  const ModuleIndex after_index = build_module_index(result.after.symbols);
  result.symbol_changes =
      diff_symbols(result.before.symbols, result.after.symbols, result.file_changes);
  analyze_callers(result.symbol_changes, result.before.references, before_index,
                  result.before.symbols, result.after.references, after_index, result.after.symbols,
                  result.file_changes);
  analyze_tests(result.symbol_changes, tests->references, tests->symbols, after_index,
                result.file_changes);
  result.test_movement = summarize_test_movement(result.file_changes, result.symbol_changes,
                                                 tests->files_with_parse_errors);
  assign_signals(result.symbol_changes, result.test_movement.untested_changed_files);
  return result;
}

}  // namespace velquorin
