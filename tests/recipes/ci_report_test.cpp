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

  // The Markdown the script should write: `summary`, then the report in a yaml fence.
  std::string markdown(const std::string& summary, const std::vector<std::string>& options) {
    std::vector<std::string> args{merge_base + "..HEAD"};
    args.insert(args.end(), options.begin(), options.end());
    std::string report = run_velquorin(repo.dir(), args).out;
    report.pop_back();  // the empty line that ends a YAML report
    return summary + "\n\n```yaml\n" + report + "```\n";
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
  const std::string expected = markdown(
      "**velquorin** `main...HEAD`: scope: changed_files 1, changed_symbols 3, "
      "changed_test_files 0; omitted: none",
      {});
  EXPECT_EQ(read_whole_file(repo.dir() / "velquorin-report.md"), expected);
  EXPECT_EQ(read_whole_file(summary_file), "earlier step\n" + expected);
  EXPECT_EQ(expected.find("later"), std::string::npos);
}

TEST_F(CiReportTest, SummaryNamesWhatWasOmittedAndOptionsReachVelquorin) {
  const auto run = run_script(repo.dir(), "main out.md -- --limit 1");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_whole_file(repo.dir() / "out.md"),
            markdown("**velquorin** `main...HEAD`: scope: changed_files 1, "
                     "changed_symbols 3, changed_test_files 0; omitted: symbol_changes 2, "
                     "high_signal 2 (use --limit 3 to show all high-signal items)",
                     {"--limit", "1"}));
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
  EXPECT_EQ(report.rfind("**velquorin** `origin/main...HEAD`: scope: changed_files 1,", 0), 0u)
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
  EXPECT_EQ(report.rfind("**velquorin** `main...HEAD` failed with exit status 1:\n\n"
                         "````text\nError: Python parse errors found.\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("\n- pkg/```broken.py\n"), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 6), "\n````\n");
}

}  // namespace
}  // namespace velquorin
