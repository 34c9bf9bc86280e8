// Whole runs with a [tool.velquorin] table: which settings file is read, the command line over
// the file, bad files as command-line errors, excluded fixtures, and a src/ layout whose
// source root makes its imports resolve.
#include <gtest/gtest.h>

#include "run/reports/report_expect.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::expect_report;
using testing::run_velquorin;
using testing::TempRepo;

class SettingsRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/app.py", "def build():\n    return 1\n\n\ndef other():\n    return 1\n");
    repo.commit("base");
    repo.git("tag start");
    repo.write("pkg/app.py", "def build():\n    return 2\n\n\ndef other():\n    return 2\n");
    repo.commit("head");
  }
  TempRepo repo;
};

// A pyproject.toml without the table, or with other tools' tables only, changes no byte.
TEST_F(SettingsRuns, NoTableMeansTheSameReport) {
  const CommandOutput plain = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--detail", "full"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* toml : {"[project]\nname = \"demo\"\n", "[tool.black]\nline-length = 99\n"}) {
    repo.write("pyproject.toml", toml);
    const CommandOutput run = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--detail", "full"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out) << toml;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(SettingsRuns, FileFillsInWhatTheCommandLineLeaves) {
  repo.write("pyproject.toml",
             "[tool.velquorin]\nbase = \"start\"\nformat = \"json\"\nlimit = 1\n");
  repo.write("other.toml", "[tool.velquorin]\nlimit = \"all\"\n");
  // base start, head HEAD, JSON, one item of two.
  const CommandOutput from_file = run_velquorin(repo.dir(), {});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  EXPECT_EQ(from_file.out.rfind("{\n", 0), 0u) << from_file.out;
  EXPECT_NE(from_file.out.find("\"changed_symbols\": 2"), std::string::npos) << from_file.out;
  EXPECT_EQ(from_file.out,
            run_velquorin(repo.dir(), {"start..HEAD", "--json", "--limit", "1"}).out);
  // The command line wins.
  const CommandOutput overridden =
      run_velquorin(repo.dir(), {"HEAD..HEAD", "--format", "yaml", "--limit", "all"});
  EXPECT_EQ(overridden.out,
            run_velquorin(repo.dir(), {"HEAD..HEAD", "--no-config", "--limit", "all"}).out);
  EXPECT_EQ(overridden.out.rfind("schema_version: 1\n", 0), 0u) << overridden.out;
  // --config replaces pyproject.toml; --no-config reads neither.
  EXPECT_EQ(run_velquorin(repo.dir(), {"start..HEAD", "--config", "other.toml"}).out,
            run_velquorin(repo.dir(), {"start..HEAD", "--no-config", "--limit", "all"}).out);
  const CommandOutput ignored = run_velquorin(repo.dir(), {"start..HEAD", "--no-config"});
  EXPECT_EQ(ignored.out.rfind("schema_version: 1\n", 0), 0u) << ignored.out;
  EXPECT_NE(ignored.out.find("pkg/app.py::other"), std::string::npos) << ignored.out;
}

// A bad settings file stops the run before anything else, as a command-line error.
TEST_F(SettingsRuns, BadFileIsACommandLineError) {
  struct Case {
    const char* toml;
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {"[tool.velquorin]\nlimit = 0\n",
       {},
       "error: ./pyproject.toml:2: invalid value for 'limit' in [tool.velquorin]: expected a "
       "positive integer or \"all\"\n"},
      {"[tool.velquorin]\nbase = \"--output=/tmp/x\"\n",
       {"--repo", "."},
       "error: ./pyproject.toml:2: invalid value for 'base' in [tool.velquorin]: expected a "
       "revision that does not begin with '-'\n"},
      {"[tool.velquorin\n",
       {"HEAD..HEAD"},
       "error: ./pyproject.toml:1:16: invalid TOML: error while parsing table header: expected "
       "']', saw '\\n'\n"},
      {"",
       {"--config", "missing.toml"},
       "error: cannot read settings file missing.toml: No such file or directory (os error 2)\n"},
  };
  for (const Case& c : cases) {
    repo.write("pyproject.toml", c.toml);
    const CommandOutput run = run_velquorin(repo.dir(), c.args);
    EXPECT_EQ(run.status, 2) << c.toml;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // --no-config runs despite the bad file.
  EXPECT_EQ(run_velquorin(repo.dir(), {"HEAD..HEAD", "--no-config"}).status, 0);
}

// Fixtures with syntax errors stop nothing once excluded: committed, changed and untracked
// ones alike, and excluded files are not changed files either.
TEST(ExcludedRuns, BrokenFixturesNoLongerStopTheRun) {
  TempRepo repo;
  repo.write("pkg/app.py", "def build():\n    return 1\n");
  repo.write("tests/fixtures/broken.py", "def f(:\n");
  repo.write("data/bad_syntax.py", "class (:\n");
  repo.commit("base");
  repo.write("pkg/app.py", "def build():\n    return 2\n");
  repo.write("tests/fixtures/broken.py", "def g(:\n");
  repo.commit("head");
  repo.write("tests/fixtures/untracked_broken.py", "x = (\n");
  repo.write("data/new_bad.py", "def (\n");

  for (const char* range : {"HEAD~1..HEAD", "HEAD~1"}) {
    const CommandOutput refused = run_velquorin(repo.dir(), {range});
    EXPECT_EQ(refused.status, 1) << range;
    EXPECT_NE(refused.err.find("Python parse errors found."), std::string::npos);
  }
  repo.write("pyproject.toml",
             "[tool.velquorin]\nexclude = [\"fixtures/\", \"/data/*.py\", \"pyproject.toml\"]\n");
  const char* expected = R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 1
  changed_test_files: 0
inspect:
- symbol: pkg/app.py::build
  changes:
  - implementation
  tests: no direct test references found

)yaml";
  expect_report(repo, {"HEAD~1..HEAD"}, expected);
  expect_report(repo, {"HEAD~1"}, expected);
}

// With source-roots = ["src"], tests that import the package by its own name and the
// package's relative imports in __init__.py reach the changed class.
TEST(SourceRootRuns, SrcLayoutResolvesImports) {
  TempRepo repo;
  repo.write("src/flask/__init__.py",
             "from .app import Flask\n\n\ndef create():\n    return Flask()\n");
  repo.write("src/flask/app.py", "class Flask:\n    def run(self):\n        return 1\n");
  repo.write("tests/test_app.py",
             "from flask.app import Flask\n\n\ndef test_run():\n    assert Flask().run()\n");
  repo.commit("base");
  repo.write("src/flask/app.py", "class Flask:\n    def run(self):\n        return 2\n");
  repo.commit("head");

  const char* without_roots = R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 1
  changed_test_files: 0
inspect:
- symbol: src/flask/app.py::Flask.run
  changes:
  - implementation
  tests: no direct test references found
  unchanged_callers:
  - src/flask/__init__.py::create (1 callsite)

)yaml";
  expect_report(repo, {"HEAD~1..HEAD"}, without_roots);

  // Ignored, so that the working-tree run counts the same changed files.
  repo.write(".git/info/exclude", "pyproject.toml\n");
  repo.write("pyproject.toml", "[tool.velquorin]\nsource-roots = [\"src\"]\n");
  const char* with_roots = R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 1
  changed_test_files: 0
inspect:
- symbol: src/flask/app.py::Flask.run
  changes:
  - implementation
  unchanged_tests:
  - tests/test_app.py::test_run (1 callsite)
  unchanged_callers:
  - src/flask/__init__.py::create (1 callsite)

)yaml";
  expect_report(repo, {"HEAD~1..HEAD"}, with_roots);
  expect_report(repo, {"HEAD~1"}, with_roots);

  // One record cache for runs with and without the root: a file's records are kept apart by
  // the path its relative imports climb from, so neither run sees the other's.
  const std::string cache =
      "VELQUORIN_CACHE_DIR=" + testing::shell_quote((repo.dir() / ".git" / "cache").string()) + " ";
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(run_velquorin(repo.dir(), {"HEAD~1..HEAD"}, cache).out, with_roots) << round;
    EXPECT_EQ(run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--no-config"}, cache).out, without_roots)
        << round;
  }
}

}  // namespace
}  // namespace velquorin
