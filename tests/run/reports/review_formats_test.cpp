// The review formats end to end on one pull request with a hostile file name and a default
// value of 4,000 backticks: workflow commands stay escaped, the Markdown graph stays valid,
// SARIF points at the symbols, and --fail-on sets status 3 exactly when a named signal is shown.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::run_velquorin;
using testing::TempRepo;

// The path holds a percent sign, a comma, a colon, a newline and a would-be workflow command, each
// of which the formats must escape.
const std::string kHostile = "pkg/we%ird,na:me\n::error::x.py";
// Used as tick's new default value, this run of backticks stresses the Markdown code span that
// shows the signature.
const std::string kTicks(4000, '`');

class ReviewFormats : public ::testing::Test {
 protected:
  // The feature commit changes three symbols in two files: slug gains sep and keeps app.py's main
  // and the slug test as unchanged callers, tick's default grows, and odd is added in the hostile
  // file.
  void SetUp() override {
    repo.write("pkg/__init__.py", "");
    repo.write("pkg/util.py",
               "def slug(text):\n    return text\n\n\ndef tick(a='x'):\n    return a\n");
    repo.write("pkg/app.py", "from pkg.util import slug\n\n\ndef main():\n    return slug('a')\n");
    repo.write("tests/test_util.py",
               "from pkg.util import slug\n\n\ndef test_slug():\n    assert slug('a')\n");
    repo.commit("base");
    repo.write("pkg/util.py", "def slug(text, sep='-'):\n    return text\n\n\ndef tick(a='" +
                                  kTicks + "'):\n    return a\n");
    repo.write(kHostile, "\n\ndef odd():\n    return 1\n");
    repo.commit("feature");
  }

  // Prepends the range so each run sees only the last commit; args is taken by value, so only this
  // copy is changed.
  CommandOutput run(std::vector<std::string> args) {
    args.insert(args.begin(), "HEAD~1..HEAD");
    return run_velquorin(repo.dir(), args);
  }

  TempRepo repo;
};

TEST_F(ReviewFormats, GithubCommandsEscapeHostilePaths) {
  const CommandOutput out = run({"--format", "github"});
  ASSERT_EQ(out.status, 0) << out.err;
  std::istringstream lines(out.out);
  std::string line;
  std::vector<std::string> commands;
  while (std::getline(lines, line)) {
    if (!line.empty()) commands.push_back(line);
  }
  // One workflow command per item: slug, tick and odd.
  ASSERT_EQ(commands.size(), 3u) << out.out;
  // In the title property the colon is escaped as %3A, while the message after the separating ::
  // keeps its plain colons.
  EXPECT_EQ(commands[0].rfind("::warning file=pkg/util.py,line=1,endLine=2,title=velquorin%3A "
                              "signature changed with unchanged callers::pkg/util.py::slug: ",
                              0),
            0u)
      << commands[0];
  bool hostile_seen = false;
  for (const std::string& command : commands) {
    EXPECT_TRUE(command.rfind("::warning file=", 0) == 0 || command.rfind("::notice file=", 0) == 0)
        << command;
    // In the file property the percent sign, comma, colon and newline are all percent-encoded, so
    // the path can neither end the property nor start a new command.
    if (command.find("file=pkg/we%25ird%2Cna%3Ame%0A%3A%3Aerror%3A%3Ax.py,line=3,endLine=4,") !=
        std::string::npos) {
      hostile_seen = true;
      // In the message only the percent sign and the newline are encoded; the comma and colons
      // stay as they are.
      EXPECT_NE(command.find("::pkg/we%25ird,na:me%0A::error::x.py::odd: added public function"),
                std::string::npos)
          << command;
    }
  }
  EXPECT_TRUE(hostile_seen) << out.out;
}

TEST_F(ReviewFormats, MarkdownReviewWithValidGraphAndLongSignature) {
  const CommandOutput out = run({"--format", "markdown", "--link-base", "https://h/o/r/blob/c1"});
  ASSERT_EQ(out.status, 0) << out.err;
  const std::string& md = out.out;
  EXPECT_EQ(md.rfind("**velquorin review**: 3 changed symbols in 2 changed files (0 test files); "
                     "3 shown\n",
                     0),
            0u)
      << md;
  // A <wbr> follows each slash, dot and :: so that long names can wrap; the link is --link-base
  // plus the head path and the symbol's line range.
  EXPECT_NE(
      md.find("| 1. [pkg/<wbr>util.<wbr>py::<wbr>slug](https://h/o/r/blob/c1/pkg/util.py#L1-L2) "
              "| public signature | signature changed with unchanged callers | 1 caller, 1 "
              "test |\n"),
      std::string::npos)
      << md;
  EXPECT_NE(md.find("(https://h/o/r/blob/c1/pkg/we%25ird%2Cna%3Ame%0A%3A%3Aerror%3A%3Ax.py#L3-L4)"),
            std::string::npos)
      << md;
  // The after-signature is cut to 1,992 backticks followed by a closing mark, so a fence of 1,993
  // backticks, one longer than the longest run inside, keeps the code span intact.
  const std::string fence(1993, '`');
  EXPECT_NE(md.find("- **signature**: `tick(a='x')` \xE2\x86\x92 " + fence + "tick(a='" +
                    std::string(1992, '`') + "\xE2\x80\xA6" + fence + "\n"),
            std::string::npos);
  // The graph: one subgraph per item, quoted labels only, the hostile name escaped; the legend
  // under it.
  const std::size_t start = md.find("```mermaid\nflowchart TB\n");
  ASSERT_NE(start, std::string::npos) << md;
  const std::size_t end = md.find("\n```\n\n_Picture: one box per item.", start);
  ASSERT_NE(end, std::string::npos) << md;
  const std::string graph = md.substr(start, end - start);
  // The caller and the test sit in the item's subgraph, with edges labelled by their callsite
  // counts.
  EXPECT_NE(
      graph.find("  subgraph g0[\"1. pkg/util.py::slug\"]\n    direction LR\n"
                 "    s0[\"pkg/util.py::slug\"]:::changed\n"
                 "    c1[\"pkg/app.py::main\"]\n    s0 -->|1| c1\n"
                 "    t2[\"tests/test_util.py::test_slug\"]:::test\n    s0 -->|1| t2\n  end\n"),
      std::string::npos)
      << graph;
  // The hostile name's percent sign, comma and newline appear as numeric entity codes inside the
  // quoted label.
  EXPECT_NE(graph.find("[\"pkg/we#37;ird#44;na:me#65533;::error::x.py::odd\"]"), std::string::npos)
      << md;
  // The feature commit changes no caller of slug, so no node takes the inside class.
  EXPECT_EQ(graph.find(":::inside"), std::string::npos) << graph;
}

// A caller that the range changes too is drawn apart from the callers outside the change.
TEST_F(ReviewFormats, MarkdownDrawsChangedCallersApart) {
  // cli.py arrives in its own commit, so the last commit, the only one in range, leaves it
  // unchanged, while main gains a parameter in that commit.
  repo.write("pkg/cli.py", "from pkg.util import slug\n\n\ndef run():\n    return slug('b')\n");
  repo.commit("an unchanged caller");
  repo.write("pkg/util.py", "def slug(text, sep='+'):\n    return text + sep\n");
  repo.write("pkg/app.py",
             "from pkg.util import slug\n\n\ndef main(strict=False):\n    return slug('a')\n");
  repo.commit("a changed caller");
  const CommandOutput out = run({"--format", "markdown", "--limit", "all"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.out.find("[\"pkg/app.py::main\"]:::inside\n"), std::string::npos) << out.out;
  EXPECT_NE(out.out.find("[\"pkg/cli.py::run\"]\n"), std::string::npos) << out.out;
}

TEST_F(ReviewFormats, SarifLocatesSymbolsAndRelatedCallSites) {
  const CommandOutput out = run({"--format", "sarif"});
  ASSERT_EQ(out.status, 0) << out.err;
  const auto log = nlohmann::json::parse(out.out);
  const auto& results = log["runs"][0]["results"];
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0]["ruleId"], "signature-changed-with-unchanged-callers");
  EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"]["startLine"], 1);
  const auto& related = results[0]["relatedLocations"];
  ASSERT_EQ(related.size(), 2u);
  EXPECT_EQ(related[0]["message"]["text"], "caller pkg/app.py::main (1 callsite)");
  EXPECT_EQ(related[0]["physicalLocation"]["artifactLocation"]["uri"], "pkg/app.py");
  EXPECT_EQ(related[0]["physicalLocation"]["region"]["startLine"], 5);
  EXPECT_EQ(related[1]["message"]["text"], "test tests/test_util.py::test_slug (1 callsite)");
  bool hostile_seen = false;
  for (const auto& result : results) {
    // The SARIF URI carries the same percent-encoded hostile path.
    hostile_seen |= result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] ==
                    "pkg/we%25ird%2Cna%3Ame%0A%3A%3Aerror%3A%3Ax.py";
  }
  EXPECT_TRUE(hostile_seen);
}

// A deleted symbol has no head lines: its annotation and result point at the base version's
// file and lines and say so, and the review does not link it.
TEST(ReviewFormatsDeleted, PointAtTheBaseVersion) {
  TempRepo repo;
  repo.write("pkg/old.py", "import os\n\n\ndef gone(a):\n    return a\n");
  repo.commit("base");
  repo.remove("pkg/old.py");
  repo.commit("delete");
  const CommandOutput github = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--format", "github"});
  ASSERT_EQ(github.status, 0) << github.err;
  EXPECT_EQ(github.out,
            "::warning file=pkg/old.py,line=4,endLine=5,title=velquorin%3A public symbol "
            "deleted::pkg/old.py::gone: deleted public function; strongest signal: public "
            "symbol deleted (lines of the base revision).\n");
  const CommandOutput markdown = run_velquorin(
      repo.dir(), {"HEAD~1..HEAD", "--format", "markdown", "--link-base", "https://h/b"});
  ASSERT_EQ(markdown.status, 0) << markdown.err;
  // The row has no link because the symbol has no head lines, even though --link-base is given.
  EXPECT_NE(markdown.out.find("| 1. pkg/<wbr>old.<wbr>py::<wbr>gone | deleted public function |"),
            std::string::npos)
      << markdown.out;
  EXPECT_NE(markdown.out.find("<summary>1. pkg/old.py::gone (base lines 4-5)</summary>"),
            std::string::npos);
  const CommandOutput sarif = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--format", "sarif"});
  const auto region = nlohmann::json::parse(
      sarif.out)["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["region"];
  EXPECT_EQ(region["startLine"], 4);
  EXPECT_EQ(region["endLine"], 5);
}

TEST_F(ReviewFormats, FailOnGivesStatusThreeExactlyWhenANamedSignalIsShown) {
  // The plain report of the same range, to compare with the runs that add --fail-on.
  const std::string yaml = run({}).out;
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Signal names are accepted in hyphenated or spaced form and as a comma list; a list that names
  // only signals not shown here gives status 0.
  const Case cases[] = {
      {{"--fail-on", "public-signature-changed"}, 3},
      {{"--fail-on", "public symbol added"}, 3},
      {{"--fail-on", "complexity-increased,path-changed-only"}, 0},
      {{"--fail-on", "any"}, 3},
      // Shown items only: the added function is cut by the limit.
      {{"--limit", "1", "--fail-on", "public-symbol-added"}, 0},
      {{"--limit", "1", "--fail-on", "signature-changed-with-unchanged-callers"}, 3},
  };
  for (const Case& c : cases) {
    const CommandOutput out = run(c.args);
    EXPECT_EQ(out.status, c.status) << c.args.back();
    EXPECT_EQ(out.err, "") << c.args.back();
    // Only the cases without --limit have exactly two arguments; --limit changes the report, so
    // those runs are not compared with the plain one.
    if (c.args.size() == 2) {
      EXPECT_EQ(out.out, yaml) << "the report does not change";
    }
  }
}

}  // namespace
}  // namespace velquorin
