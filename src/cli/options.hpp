// The resolved options of one run and the enumerations the command line offers.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/resolution.hpp"
#include "analysis/signal_selection.hpp"
#include "cli/option_table.hpp"
#include "git/worktree_revision.hpp"
#include "report/detail_level.hpp"

namespace velquorin {

// pytest: the selected tests as pytest node ids, one a line, instead of a report.
enum class OutputFormat { yaml, json, sarif, github, markdown, pytest };

struct RunOptions {
  std::string repo = ".";
  std::string base = "main";
  std::string head = "HEAD";
  OutputFormat format = OutputFormat::yaml;
  DetailLevel detail = DetailLevel::normal;
  ItemLimit limit;
  std::uint64_t caller_preview_limit = 4;
  bool allow_parse_errors = false;
  Resolution resolution = Resolution::names;
  // The resolution was chosen (command line or setting) rather than left at its default.
  bool resolution_explicit = false;
  TestReach test_reach = TestReach::direct;
  // The base was chosen (RANGE, --base, a setting); otherwise the run may discover another
  // when "main" names no commit.
  bool base_explicit = false;
  // RANGE was LEFT...RIGHT: the run compares the merge base of `base` and `head` with `head`.
  bool symmetric_range = false;
  // The revisions came from RANGE, which keeps git's meaning; otherwise the run compares from
  // where the head's history left the base's.
  bool range_given = false;
  std::string link_base;                   // Markdown links to symbols; empty: none
  std::optional<SignalSelection> fail_on;  // exit status 3 when a shown item carries one
  // Repository-relative folders that hold top-level packages (such as src): module names and
  // relative imports of the files below one are taken from their path below it.
  std::vector<std::string> source_roots;
  // Gitignore-style patterns of repository paths that the run leaves out entirely.
  std::vector<std::string> exclude;
  // Settings come from the file `config` names, else from pyproject.toml at the top level of
  // the work tree; from neither with `no_config`.
  std::optional<std::string> config;
  bool no_config = false;
  // The options the command line gave: settings never override them.
  std::set<OptionId> given;
};

}  // namespace velquorin
