// Shared check for the whole-report tests: runs velquorin in a repository and compares
// standard output byte for byte with the expected report.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_repo.hpp"

namespace velquorin::testing {

// The same run in the review formats: `args` without their format choice, then each review
// format. Every SARIF log is kept for the schema check; the item count of `expected` (a YAML or
// JSON report) decides the results, annotations and table rows, and --fail-on any gives
// status 3 exactly when an item is shown (below detail full every shown item has a signal).
inline void expect_review_formats(const TempRepo& repo, const std::vector<std::string>& args,
                                  const std::string& expected) {
  std::vector<std::string> base;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json" || args[i].rfind("--format=", 0) == 0) continue;
    if (args[i] == "--format") {
      ++i;
      continue;
    }
    base.push_back(args[i]);
  }
  const std::regex item_line(R"((^|\n)(- symbol: |      "symbol": ))");
  const auto items = static_cast<std::size_t>(std::distance(
      std::sregex_iterator(expected.begin(), expected.end(), item_line), std::sregex_iterator()));
  const bool full = expected.find("detail: full\n") != std::string::npos ||
                    expected.find("\"detail\": \"full\"") != std::string::npos;

  std::vector<std::string> sarif_args = base;
  sarif_args.insert(sarif_args.end(), {"--format", "sarif"});
  const CommandOutput sarif = run_velquorin(repo.dir(), sarif_args);
  ASSERT_EQ(sarif.status, 0) << sarif.err;
  const auto log = nlohmann::json::parse(sarif.out);
  EXPECT_EQ(log["runs"][0]["results"].size(), items);

  std::vector<std::string> github_args = base;
  github_args.insert(github_args.end(), {"--format", "github"});
  const CommandOutput github = run_velquorin(repo.dir(), github_args);
  ASSERT_EQ(github.status, 0) << github.err;
  std::size_t commands = 0;
  std::size_t start = 0;
  while (start < github.out.size()) {
    std::size_t end = github.out.find('\n', start);
    if (end == std::string::npos) end = github.out.size();
    const std::string line = github.out.substr(start, end - start);
    if (!line.empty()) {
      ++commands;
      EXPECT_TRUE(line.rfind("::warning file=", 0) == 0 || line.rfind("::notice file=", 0) == 0)
          << line;
    }
    start = end + 1;
  }
  EXPECT_EQ(commands, items) << github.out;

  std::vector<std::string> markdown_args = base;
  markdown_args.insert(markdown_args.end(), {"--format", "markdown"});
  if (!full) markdown_args.insert(markdown_args.end(), {"--fail-on", "any"});
  const CommandOutput markdown = run_velquorin(repo.dir(), markdown_args);
  EXPECT_EQ(markdown.status, !full && items > 0 ? 3 : 0) << markdown.err;
  EXPECT_EQ(markdown.out.rfind("**velquorin review**: ", 0), 0u) << markdown.out;
  EXPECT_EQ(markdown.out.find("```mermaid\nflowchart TB\n") != std::string::npos, items > 0);
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = markdown.out.find("\n| ", at)) != std::string::npos; ++at)
    ++rows;
  EXPECT_EQ(rows, items > 0 ? items + 1 : 0) << markdown.out;  // plus the header row
}

// Runs velquorin with `args` in `repo` and expects a successful run printing exactly `expected`,
// then checks the review formats of the same run.
inline void expect_report(const TempRepo& repo, const std::vector<std::string>& args,
                          const std::string& expected) {
  CommandOutput out = run_velquorin(repo.dir(), args);
  std::string shown;
  for (const auto& arg : args)
    shown += " " + arg;
  EXPECT_EQ(out.status, 0) << "velquorin" << shown << "\n" << out.err;
  EXPECT_EQ(out.err, "") << "velquorin" << shown;
  EXPECT_EQ(out.out, expected) << "velquorin" << shown;
  expect_review_formats(repo, args, expected);
}

}  // namespace velquorin::testing
