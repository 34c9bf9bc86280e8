// Transitive test reach through the program: the pytest selection on standard output with its
// counts on standard error, the chained tests in the report formats, and the refusal of names
// resolution.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_velquorin;
using testing::TempRepo;

// The fixture holds three tests: test_target calls target directly, TestHelper.test_helper reaches
// it through helper, and test_nothing only imports pkg.core; unrelated is called by none, which is
// where the counts "of 3" come from.
class TestSelectionRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty __init__.py makes pkg an importable package for the tests' imports.
    repo.write("pkg/__init__.py", "");
    repo.write("pkg/core.py",
               "def target():\n    return 1\n\n\ndef helper():\n    return target()\n\n\n"
               "def unrelated():\n    return 2\n");
    repo.write("tests/test_core.py",
               "from pkg.core import helper, target\n\n\ndef test_target():\n"
               "    assert target()\n\n\nclass TestHelper:\n    def test_helper(self):\n"
               "        assert helper()\n");
    // Importing the module without calling anything counts as a test but is never selected by
    // reach, only by widening.
    repo.write("tests/test_other.py", "import pkg.core\n\n\ndef test_nothing():\n    assert pkg\n");
    repo.commit("base");
  }

  // Changes the body of target(), which a test calls and another reaches through helper().
  void change_target() {
    // Only the return value of target changes; helper and unrelated stay as in the base.
    repo.write("pkg/core.py",
               "def target():\n    return 10\n\n\ndef helper():\n    return target()\n\n\n"
               "def unrelated():\n    return 2\n");
  }

  TempRepo repo;
};

TEST_F(TestSelectionRuns, PytestFormatPrintsNodeIdsAndCounts) {
  change_target();
  // Transitive reach selects the direct test and the one through helper: 2 of 3; pytest node ids
  // separate class and method with "::".
  const auto transitive =
      run_velquorin(repo.dir(), {"--format", "pytest", "--test-reach", "transitive", "main"});
  EXPECT_EQ(transitive.status, 0) << transitive.err;
  EXPECT_EQ(transitive.out,
            "tests/test_core.py::test_target\ntests/test_core.py::TestHelper::test_helper\n");
  EXPECT_EQ(transitive.err, "selected 2 of 3 tests, 0 widened\n");

  // The default reach is direct only, so test_helper drops out: 1 of 3.
  const auto direct = run_velquorin(repo.dir(), {"--format", "pytest", "main"});
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(direct.out, "tests/test_core.py::test_target\n");
  EXPECT_EQ(direct.err, "selected 1 of 3 tests, 0 widened\n");
}

TEST_F(TestSelectionRuns, AnEmptySelectionPrintsNothing) {
  // Only unrelated changes, and no test calls it, so standard output is empty while the count line
  // still appears.
  repo.write("pkg/core.py",
             "def target():\n    return 1\n\n\ndef helper():\n    return target()\n\n\n"
             "def unrelated():\n    return 20\n");
  const auto run =
      run_velquorin(repo.dir(), {"--format", "pytest", "--test-reach", "transitive", "main"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "selected 0 of 3 tests, 0 widened\n");
}

TEST_F(TestSelectionRuns, ReportsListChainedTestsAfterDirectOnes) {
  change_target();
  const auto yaml = run_velquorin(
      repo.dir(), {"--test-reach", "transitive", "--detail", "full", "--limit", "all", "main"});
  EXPECT_EQ(yaml.status, 0) << yaml.err;
  // The report spells the method with a dot, unlike the pytest node id, lists the direct test with
  // its callsite count first and the chained test with the function it goes through.
  EXPECT_NE(
      yaml.out.find("  unchanged_tests:\n"
                    "  - tests/test_core.py::test_target (1 callsite)\n"
                    "  - tests/test_core.py::TestHelper.test_helper (via pkg/core.py::helper)\n"),
      std::string::npos)
      << yaml.out;
  // The change reports one direct and one transitive test, matching the two entries above.
  EXPECT_NE(yaml.out.find("    direct_tests: 1\n    transitive_tests: 1\n"), std::string::npos)
      << yaml.out;

  // Without the option the report has neither.
  const auto plain = run_velquorin(
      repo.dir(), {"--resolution", "project", "--detail", "full", "--limit", "all", "main"});
  EXPECT_EQ(plain.out.find("via"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("direct_tests"), std::string::npos) << plain.out;

  // The schema checks read the JSON form; SARIF relates the chained test's definition.
  const auto json = run_velquorin(repo.dir(), {"--test-reach", "transitive", "--json", "main"});
  EXPECT_EQ(json.status, 0) << json.err;
  const auto sarif =
      run_velquorin(repo.dir(), {"--test-reach", "transitive", "--format", "sarif", "main"});
  EXPECT_NE(sarif.out.find("test tests/test_core.py::TestHelper.test_helper (via "
                           "pkg/core.py::helper)"),
            std::string::npos)
      << sarif.out;
  // The review's picture draws the direct test solid and hangs the chained test off its first
  // caller with a dashed edge.
  const auto markdown =
      run_velquorin(repo.dir(), {"--test-reach", "transitive", "--format", "markdown", "main"});
  // helper gets a node of its own, so the chained test can hang off it.
  EXPECT_NE(markdown.out.find("  c1[\"pkg/core.py::helper\"]\n"), std::string::npos)
      << markdown.out;
  // The solid edge from the changed symbol to the direct test carries its callsite count, 1.
  EXPECT_NE(markdown.out.find("  s0 -->|1| t2\n"), std::string::npos) << markdown.out;
  EXPECT_NE(markdown.out.find("  c1 -.-> t3\n"), std::string::npos) << markdown.out;
}

TEST_F(TestSelectionRuns, WideningIsReportedAndCounted) {
  // This commit changes no Python file, only data below tests/, so reach finds nothing and
  // widening selects every test there: 3 of 3, all 3 widened, in path order.
  repo.write("tests/data/sample.json", "{}\n");
  repo.commit("data");
  const auto run = run_velquorin(
      repo.dir(), {"--format", "pytest", "--test-reach", "transitive", "HEAD~1..HEAD"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "tests/test_core.py::test_target\ntests/test_core.py::TestHelper::test_helper\n"
            "tests/test_other.py::test_nothing\n");
  EXPECT_EQ(run.err, "selected 3 of 3 tests, 3 widened\n");
  const auto report = run_velquorin(repo.dir(), {"--test-reach", "transitive", "HEAD~1..HEAD"});
  EXPECT_NE(report.out.find("widened_tests:\n- 'tests/data/sample.json changed: every test below "
                            "tests/'\n"),
            std::string::npos)
      << report.out;
}

// Tests live in the files pytest collects, as the head's pytest configuration names them, read
// from a commit and from the working tree alike.
TEST_F(TestSelectionRuns, OnlyCollectedFilesHoldTests) {
  // check_core.py does not match pytest's default test_*.py or *_test.py patterns, so at first it
  // is not collected and the count stays 2 of 3.
  repo.write("tests/check_core.py",
             "from pkg.core import target\n\n\ndef test_checked():\n    assert target()\n");
  repo.commit("checks");
  change_target();
  const auto defaults =
      run_velquorin(repo.dir(), {"--format", "pytest", "--test-reach", "transitive", "main"});
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_EQ(defaults.err, "selected 2 of 3 tests, 0 widened\n");

  // pytest uses tox.ini only when it has a [pytest] section, which this one lacks, so setup.cfg
  // supplies the configuration: check_core.py becomes the only collected file, 1 of 1, and
  // test_core.py drops out.
  repo.write("setup.cfg", "[tool:pytest]\npython_files = check_*.py\n");
  repo.write("tox.ini", "[tox]\nenvlist = py3\n");
  const auto worktree =
      run_velquorin(repo.dir(), {"--format", "pytest", "--test-reach", "transitive", "main"});
  EXPECT_EQ(worktree.out, "tests/check_core.py::test_checked\n");
  EXPECT_EQ(worktree.err, "selected 1 of 1 tests, 0 widened\n");
  // Committing the configuration together with the change to target checks that a commit range
  // reads python_files from the head commit just as the working tree run did.
  repo.commit("configured");
  const auto commit = run_velquorin(
      repo.dir(), {"--format", "pytest", "--test-reach", "transitive", "HEAD~1..HEAD"});
  EXPECT_EQ(commit.status, 0) << commit.err;
  EXPECT_EQ(commit.out, "tests/check_core.py::test_checked\n");
}

TEST_F(TestSelectionRuns, NamesResolutionIsRefused) {
  // No revision is given; the combination of options alone is refused.
  const auto run = run_velquorin(
      repo.dir(), {"--test-reach", "transitive", "--resolution", "names", "--format", "pytest"});
  // Status 2, where the failed runs in the other tests end with 1.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("test reach \"transitive\" cannot be used with resolution \"names\""),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace velquorin
