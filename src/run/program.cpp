// Program entry: parse the command line, run the analysis, print the report or the error.
#include <unistd.h>

#include <new>
#include <string_view>

#include "cli/command_line.hpp"
#include "cli/settings.hpp"
#include "core/out_of_memory.hpp"
#include "core/write_all.hpp"
#include "git/top_level.hpp"
#include "python/parser_allocator.hpp"
#include "report/build_report.hpp"
#include "report/render.hpp"
#include "report/review_rules.hpp"
#include "run/progress_line.hpp"
#include "run/run_analysis.hpp"
#include "run/settle_base.hpp"

namespace velquorin {

namespace {

int fail(const Error& error) {
  write_all(STDERR_FILENO, format_error(error));
  return 1;
}

// The selected tests, one node id a line on standard output, and their counts on standard
// error; nothing on standard output for an empty selection.
int print_selection(const TestSelection& selection) {
  if (!selection.node_ids.empty()) {
    std::string text;
    for (const std::string& id : selection.node_ids) {
      if (!text.empty()) text += '\n';
      text += id;
    }
    // The last line's newline comes with the printing.
    Status printed = print_report(text);
    if (!printed) return fail(printed.error());
  }
  write_all(STDERR_FILENO, "selected " + std::to_string(selection.node_ids.size()) + " of " +
                               std::to_string(selection.total) + " tests, " +
                               std::to_string(selection.widened) + " widened\n");
  return 0;
}

// The run after the command line: what it leaves to the repository (the top level to work in,
// so that a run from a subfolder sees the whole repository; the settings file found there; the
// base revision), then analysis, report, output. `step` names what it is doing.
int run_options(RunOptions given, const char*& step) {
  step = "reading the repository";
  const std::shared_ptr<const GitEnvironment> environment = make_git_environment(environ);
  Result<std::string> top = resolve_top_level(GitRunner{given.repo, environment});
  if (!top) return fail(top.error());
  given.repo = std::move(*top);
  // A bad settings file is a command-line error: the run never starts.
  if (Status applied = apply_settings_file(given); !applied) {
    write_all(STDERR_FILENO, "error: " + applied.error().message + "\n");
    return 2;
  }
  const GitRunner runner{given.repo, environment};
  Result<RunOptions> settled = settle_base(runner, std::move(given));
  if (!settled) return fail(settled.error());
  const RunOptions& options = *settled;
  // On a terminal, a long run shows what it is doing on standard error; the line is erased
  // before the report or an error is written (also when an exception leaves this function).
  RunProgress progress;
  ProgressLine progress_line(progress, STDERR_FILENO, progress_line_wanted(STDERR_FILENO));
  auto result = run_analysis(options, &progress);
  if (!result) {
    progress_line.finish();
    return fail(result.error());
  }
  step = "analysing the changes";
  // The analysis holds hundreds of thousands of small records and the process ends right after
  // the report, so they are left to the operating system instead of being freed one by one.
  static const AnalysisResult* kept = nullptr;
  kept = new AnalysisResult(std::move(*result));

  if (options.format == OutputFormat::pytest) {
    progress_line.finish();
    return print_selection(*kept->test_selection);
  }

  step = "building the report";
  const AnalysisReport report =
      build_report(*kept, options.detail, options.limit, options.caller_preview_limit);
  progress_line.finish();
  step = "rendering the report";
  std::string text;
  switch (options.format) {
    case OutputFormat::json:
      text = render_json(report);
      break;
    case OutputFormat::sarif:
      text = render_sarif(report);
      break;
    case OutputFormat::github:
      text = render_github(report);
      break;
    case OutputFormat::markdown:
      text = render_markdown(report, MarkdownSettings{options.link_base, kMarkdownMaxBytes});
      break;
    case OutputFormat::pytest:  // printed above
    case OutputFormat::yaml: {
      auto yaml = render_yaml(report);
      if (!yaml) return fail(yaml.error());
      text = std::move(*yaml);
      break;
    }
  }
  step = "writing the report";
  Status printed = print_report(text);
  if (!printed) return fail(printed.error());
  // The gate: status 3 once the report is out, when a shown item carries a named signal.
  if (options.fail_on && report_shows_selected_signal(report, *options.fail_on)) return 3;
  return 0;
}

}  // namespace

int run_program(const std::vector<std::string>& args) {
  install_parser_allocator();
  const char* step = "";
  try {
    auto parsed = parse_command_line(args);
    if (auto* exit = std::get_if<CliExit>(&parsed)) {
      write_all(STDOUT_FILENO, exit->out);
      write_all(STDERR_FILENO, exit->err);
      return exit->status;
    }
    return run_options(std::move(std::get<RunOptions>(parsed)), step);
  } catch (const std::bad_alloc&) {
    // Nothing has reached standard output: the report is written in one piece at the end.
    try {
      return fail(out_of_memory(step));
    } catch (const std::bad_alloc&) {
      exit_out_of_memory(step, {});
    }
  }
}

}  // namespace velquorin
