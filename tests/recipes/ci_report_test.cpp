// Runs scripts/ci-report.sh on a temporary repository with a base branch and a feature branch:
// the Markdown report of BASE...HEAD, the job summary, and the shallow-clone failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::read_whole_file;
using testing::run_shell;
using testing::run_velquorin;
using testing::shell_quote;
using testing::TempRepo;

class CiReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/util.py", "def slug(text):\n    return text\n");
    repo.write("pkg/app.py", "from pkg.util import slug\n\n\ndef main():\n    return slug('a')\n");
    repo.commit("base");
    repo.git("checkout -q -b feature");
    repo.write("pkg/util.py",
               "def slug(text, sep='-'):\n    return text\n\n\ndef extra():\n    return 1\n\n\n"
               "def more():\n    return 2\n");
    repo.commit("feature");
    // main moves on after the branch point; none of this belongs to the pull request.
    repo.git("checkout -q main");
    repo.write("pkg/later.py", "def later():\n    return 3\n");
    repo.commit("later on main");
    repo.git("checkout -q feature");
    merge_base = repo.git("merge-base main feature");
    merge_base.pop_back();
  }

  // Runs the script in `dir` with the built velquorin on PATH and no CI variables but `env`.
  CommandOutput run_script(const std::filesystem::path& dir, const std::string& args,
                           const std::string& env = "") {
    const auto bin = std::filesystem::path(VELQUORIN_BINARY).parent_path();
    const auto script = std::filesystem::path(VELQUORIN_SOURCE_DIR) / "scripts/ci-report.sh";
    return run_shell(dir,
                     "env -u GITHUB_BASE_REF -u CI_MERGE_REQUEST_TARGET_BRANCH_NAME "
                     "-u BITBUCKET_PR_DESTINATION_BRANCH -u GITHUB_STEP_SUMMARY PATH=" +
                         shell_quote(bin.string()) + ":\"$PATH\" " + env + " " +
                         shell_quote(script.string()) + " " + args);
  }

  // The Markdown the script should write: the marker, the heading naming the range
  // BASE...HEAD, then velquorin's Markdown review of that range with project resolution, the
  // base's settings (none here) and `options`.
  std::string markdown(const std::string& base, const std::vector<std::string>& options) {
    std::vector<std::string> args{base + "...HEAD", "--format", "markdown",
                                  "--resolution",   "project",  "--no-config"};
    args.insert(args.end(), options.begin(), options.end());
    return "<!-- velquorin-report -->\n**velquorin** `" + base + "...HEAD`\n\n" +
           run_velquorin(repo.dir(), args).out;
  }

  TempRepo repo;
  std::string merge_base;
};

TEST_F(CiReportTest, WritesSummaryAndFencedReportOfTheMergeBaseRange) {
  repo.write("summary.md", "earlier step\n");
  const auto summary_file = (repo.dir() / "summary.md").string();
  const auto run = run_script(
      repo.dir(), "", "GITHUB_BASE_REF=main GITHUB_STEP_SUMMARY=" + shell_quote(summary_file));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string expected = markdown("main", {});
  EXPECT_NE(expected.find("\n\n**velquorin review**: 3 changed symbols in 1 changed file (0 "
                          "test files); 3 shown\n\n| symbol |"),
            std::string::npos)
      << expected;
  EXPECT_EQ(read_whole_file(repo.dir() / "velquorin-report.md"), expected);
  EXPECT_EQ(read_whole_file(summary_file), "earlier step\n" + expected);
  EXPECT_EQ(expected.find("later"), std::string::npos);
}

TEST_F(CiReportTest, SummaryNamesWhatWasOmittedAndOptionsReachVelquorin) {
  const auto run = run_script(repo.dir(), "main out.md -- --limit 1");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string expected = markdown("main", {"--limit", "1"});
  EXPECT_NE(expected.find("; 1 shown; omitted 2 symbol changes (2 high-signal): use --limit 3 to "
                          "show all high-signal items\n"),
            std::string::npos)
      << expected;
  EXPECT_EQ(read_whole_file(repo.dir() / "out.md"), expected);
  EXPECT_FALSE(std::filesystem::exists(repo.dir() / "velquorin-report.md"));
}

TEST_F(CiReportTest, CloneUsesTheRemoteBaseBranch) {
  TempRepo holder;  // an empty folder to clone into
  const auto clone = holder.dir() / "clone";
  ASSERT_EQ(run_shell(holder.dir(), "git clone -q --branch feature " +
                                        shell_quote(repo.dir().string()) + " clone")
                .status,
            0);
  const auto run = run_script(clone, "");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string report = read_whole_file(clone / "velquorin-report.md");
  EXPECT_EQ(report.rfind("<!-- velquorin-report -->\n**velquorin** `origin/main...HEAD`\n\n"
                         "**velquorin review**: ",
                         0),
            0u)
      << report;
}

TEST_F(CiReportTest, ShallowCloneWithoutTheBaseAsksForFullHistory) {
  TempRepo holder;
  const auto clone = holder.dir() / "clone";
  ASSERT_EQ(run_shell(holder.dir(),
                      "git clone -q --depth 1 --single-branch --branch feature "
                      "file://" +
                          shell_quote(repo.dir().string()) + " clone")
                .status,
            0);
  const auto run = run_script(clone, "", "GITHUB_BASE_REF=main");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // git's own reason first, then what to do about it.
  EXPECT_NE(run.err.find("Error: git merge-base main HEAD failed: fatal: Not a valid object name "
                         "main\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("ci-report: cannot find the merge base of main and HEAD. This clone is "
                         "shallow. Fetch full history"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("fetch-depth: 0"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(clone / "velquorin-report.md"));
}

TEST_F(CiReportTest, VelquorinFailureGoesIntoTheMarkdownAndTheExitStatus) {
  // Backticks in the error (a file name here) get a longer fence around it.
  repo.write("pkg/```broken.py", "def broken(:\n");
  repo.commit("broken");
  const auto run = run_script(repo.dir(), "main");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Error: Python parse errors found."), std::string::npos) << run.err;
  const std::string report = read_whole_file(repo.dir() / "velquorin-report.md");
  EXPECT_EQ(report.rfind("<!-- velquorin-report -->\n**velquorin** `main...HEAD` failed with "
                         "exit status 1:\n\n````text\nError: Python parse errors found.\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("\n- pkg/```broken.py\n"), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 6), "\n````\n");
}

// A default value of 4,000 backticks reaches the review, and an error of 4,000 backticks gets a
// fence of 4,001: both in time linear in the text (one search per backtick took minutes).
TEST_F(CiReportTest, FourThousandBackticks) {
  const std::string ticks(4000, '`');
  repo.write("pkg/util.py", "def slug(text, sep='" + ticks + "'):\n    return text\n");
  repo.commit("ticks");
  auto run = run_script(repo.dir(), "main -- --fail-on public-signature-changed");
  EXPECT_EQ(run.status, 3) << run.err;
  const std::string review = read_whole_file(repo.dir() / "velquorin-report.md");
  EXPECT_EQ(review, markdown("main", {"--fail-on", "public-signature-changed"}));
  EXPECT_NE(review.find(std::string(1985, '`') + "slug(text, sep='"), std::string::npos);

  repo.write("fail.sh", "#!/bin/sh\nprintf 'Error: %s\\n' '" + ticks + "' >&2\nexit 1\n");
  ASSERT_EQ(run_shell(repo.dir(), "chmod +x fail.sh").status, 0);
  run =
      run_script(repo.dir(), "main", "VELQUORIN=" + shell_quote((repo.dir() / "fail.sh").string()));
  EXPECT_EQ(run.status, 1);
  const std::string fence(4001, '`');
  EXPECT_EQ(read_whole_file(repo.dir() / "velquorin-report.md"),
            "<!-- velquorin-report -->\n**velquorin** `main...HEAD` failed with exit status "
            "1:\n\n" +
                fence + "text\nError: " + ticks + "\n" + fence + "\n");
}

// The settings come from the base branch: a pull request whose own pyproject.toml excludes its
// file still has it reviewed, unless --head-settings asks for the head's settings.
TEST_F(CiReportTest, SettingsComeFromTheBaseBranch) {
  repo.write("pyproject.toml", "[tool.velquorin]\nexclude = [\"pkg/util.py\"]\n");
  repo.commit("hide the change");
  auto run = run_script(repo.dir(), "main");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string review = read_whole_file(repo.dir() / "velquorin-report.md");
  EXPECT_NE(review.find("pkg/util.py::slug"), std::string::npos) << review;
  for (const char* head : {"--head-settings main", "main -- --config pyproject.toml"}) {
    run = run_script(repo.dir(), head);
    ASSERT_EQ(run.status, 0) << run.err;
    review = read_whole_file(repo.dir() / "velquorin-report.md");
    EXPECT_EQ(review.find("pkg/util.py::slug"), std::string::npos) << head << "\n" << review;
  }
  run = run_script(repo.dir(), "main", "VELQUORIN_HEAD_SETTINGS=1");
  EXPECT_EQ(read_whole_file(repo.dir() / "velquorin-report.md").find("pkg/util.py::slug"),
            std::string::npos);

  // Settings on the base branch hold for the pull request; names resolution when asked.
  repo.git("checkout -q main");
  repo.write("pyproject.toml", "[tool.velquorin]\nexclude = [\"pkg/app.py\"]\nlimit = 1\n");
  repo.commit("base settings");
  repo.git("checkout -q feature");
  run = run_script(repo.dir(), "main -- --resolution names");
  ASSERT_EQ(run.status, 0) << run.err;
  review = read_whole_file(repo.dir() / "velquorin-report.md");
  EXPECT_NE(review.find("; 1 shown; omitted 2 symbol changes"), std::string::npos) << review;
  EXPECT_NE(review.find("pkg/util.py::slug"), std::string::npos) << review;
}

TEST_F(CiReportTest, BaseNameIsMarkdownText) {
  repo.git("branch 'b`<x>_|!'");
  const auto run = run_script(repo.dir(), "'b`<x>_|!'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string review = read_whole_file(repo.dir() / "velquorin-report.md");
  EXPECT_EQ(review.rfind("<!-- velquorin-report -->\n**velquorin** `` b`<x>_|!...HEAD ``\n\n", 0),
            0u)
      << review;
}

}  // namespace
}  // namespace velquorin
