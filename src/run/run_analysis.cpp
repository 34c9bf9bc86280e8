// The analysis of one run: changed files, the three snapshots, the parse-error gate and the
// change analyses, in their fixed order.
#include "run/run_analysis.hpp"

#include "analysis/diff/diff_symbols.hpp"
#include "analysis/impact.hpp"
#include "analysis/signals.hpp"
#include "analysis/test_files.hpp"
#include "analysis/test_movement.hpp"
#include "git/changed_files.hpp"
#include "git/repository_files.hpp"
#include "python/parsed_module.hpp"
#include "python/references.hpp"
#include "python/symbols/extract_symbols.hpp"

namespace velquorin {

namespace {

// Reads, parses and records one listed file; an absent file is skipped.
Status add_file(const GitRunner& runner, const std::string& revision, const std::string& path,
                RevisionSnapshot& snapshot) {
  auto text = read_file_version(runner, revision, path);
  if (!text) return std::move(text).error();
  if (!text->has_value()) return ok_status();
  auto module = parse_module(path, std::move(**text));
  if (!module) return std::move(module).error();
  std::vector<PythonSymbol> symbols = extract_symbols(*module);
  std::vector<Reference> references = extract_references(*module);
  snapshot.references.insert(snapshot.references.end(), std::make_move_iterator(references.begin()),
                             std::make_move_iterator(references.end()));
  record_parsed_module(snapshot, *module, std::move(symbols));
  return ok_status();
}

// Builds a snapshot of the listed files for which is_test_file equals `want_tests`.
Result<RevisionSnapshot> build_snapshot(const GitRunner& runner, const std::string& revision,
                                        bool want_tests) {
  RevisionSnapshot snapshot;
  auto paths = list_python_files(runner, revision);
  if (!paths) return std::move(paths).error();
  for (const std::string& path : *paths) {
    if (is_test_file(path) != want_tests) continue;
    Status added = add_file(runner, revision, path, snapshot);
    if (!added) return std::move(added).error();
  }
  return snapshot;
}

}  // namespace

Result<RevisionSnapshot> build_revision_snapshot(const GitRunner& runner,
                                                 const std::string& revision) {
  return build_snapshot(runner, revision, false);
}

Result<RevisionSnapshot> build_tests_snapshot(const GitRunner& runner, const std::string& head) {
  return build_snapshot(runner, head, true);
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

  auto before = build_revision_snapshot(runner, base);
  if (!before) return std::move(before).error();
  result.before = std::move(*before);

  auto after = build_revision_snapshot(runner, head);
  if (!after) return std::move(after).error();
  result.after = std::move(*after);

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
