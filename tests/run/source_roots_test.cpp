// Source roots on a small src/ layout: absolute imports of the package and relative imports in
// its __init__.py reach the changed class, in both modes, through run_analysis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_analysis.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::TempRepo;

// "path:line kind" of every hit, in order.
std::vector<std::string> hits_of(const ReferenceImpact& impact) {
  std::vector<std::string> out;
  for (const ReferenceHit& hit : impact.hits) {
    out.push_back(hit.path.str() + ":" + std::to_string(hit.line) + " " +
                  (hit.caller ? hit.caller->str() : std::string("-")));
  }
  return out;
}

// Each test starts from a committed base and one uncommitted edit to the return value of
// Flask.run, so every run sees exactly one symbol change.
class SourceRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("src/flask/__init__.py",
               "from .app import Flask\n\n\ndef create():\n    return Flask()\n");
    repo.write("src/flask/app.py", "class Flask:\n    def run(self):\n        return 1\n");
    // The test imports flask.app, a name that only exists once src is treated as a source root.
    repo.write("tests/test_app.py",
               "from flask.app import Flask\n\n\ndef test_run():\n    assert Flask().run()\n");
    repo.commit("base");
    repo.write("src/flask/app.py", "class Flask:\n    def run(self):\n        return 2\n");
  }

  // The result is moved into the member kept so that the returned reference outlives this call;
  // the next call replaces kept, so a reference from an earlier call must not be used after it.
  const SymbolChange& only_change(const RunOptions& options) {
    auto result = run_analysis(options);
    EXPECT_TRUE(result.ok()) << result.error().message;
    kept = std::move(*result);
    EXPECT_EQ(kept.symbol_changes.size(), 1u);
    // at throws when no change came back, so a failed count above ends the test instead of reading
    // past the end.
    return kept.symbol_changes.at(0);
  }

  TempRepo repo;
  AnalysisResult kept;
};

TEST_F(SourceRoots, ImportsResolveBelowTheRootInBothModes) {
  const std::vector<std::string> head_callers{"src/flask/__init__.py:1 -",
                                              "src/flask/__init__.py:5 create"};
  const std::vector<std::string> test_hits{"tests/test_app.py:1 -", "tests/test_app.py:5 test_run"};
  RunOptions options;
  options.repo = repo.dir().string();
  options.source_roots = {"src"};
  options.base = "main";
  // With head ":worktree" the uncommitted edit is compared against base.
  options.head = ":worktree";
  const SymbolChange& worktree = only_change(options);
  EXPECT_EQ(worktree.qualified_name, "Flask.run");
  EXPECT_EQ(hits_of(worktree.after_impact), head_callers);
  EXPECT_EQ(hits_of(worktree.test_impact), test_hits);

  // Committing the edit lets the same options run as a commit range; before_impact matches
  // head_callers because __init__.py is the same on both sides.
  repo.commit("head");
  options.base = "HEAD~1";
  options.head = "HEAD";
  const SymbolChange& commit = only_change(options);
  EXPECT_EQ(hits_of(commit.before_impact), head_callers);
  EXPECT_EQ(hits_of(commit.after_impact), head_callers);
  EXPECT_EQ(hits_of(commit.test_impact), test_hits);
}

// Without the setting, module names keep the src. prefix: the test's import of flask.app
// reaches nothing.
TEST_F(SourceRoots, WithoutRootsTestsImportingThePackageReachNothing) {
  // source_roots stays empty, so the only difference from the first test is the missing root.
  RunOptions options;
  options.repo = repo.dir().string();
  options.head = ":worktree";
  const SymbolChange& change = only_change(options);
  EXPECT_EQ(
      hits_of(change.after_impact),
      (std::vector<std::string>{"src/flask/__init__.py:1 -", "src/flask/__init__.py:5 create"}));
  // Package callers are still found through the relative import, but the test's absolute import
  // resolves to nothing.
  EXPECT_TRUE(change.test_impact.hits.empty());
}

}  // namespace
}  // namespace velquorin
