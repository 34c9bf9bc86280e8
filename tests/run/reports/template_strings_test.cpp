// Whole reports of a repository whose only unusual files use template strings (Python 3.14):
// they are valid Python, so both revision shapes run without --allow-parse-errors.
#include <gtest/gtest.h>

#include "run/reports/report_expect.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::expect_report;
using testing::TempRepo;

// The base commit holds greet, which returns a t-string, a caller in pkg/app.py and a test that
// calls it once. Each test edits on top of that commit.
class TemplateStringReports : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/render.py", R"py(from string.templatelib import Template


def greet(name) -> Template:
    return t"Hello {name}!"
)py");
    repo.write("pkg/app.py", R"py(from pkg.render import greet


def main(user):
    return greet(user)
)py");
    repo.write("tests/test_render.py", R"py(from pkg.render import greet


def test_greet():
    assert greet("a").strings == ("Hello ", "!")
)py");
    repo.commit("base");
  }
  TempRepo repo;
};

TEST_F(TemplateStringReports, CommitRange) {
  repo.write("pkg/render.py", R"py(from string.templatelib import Template


def greet(name, loud=False) -> Template:
    return t"Hello {name.upper() if loud else name!r:>{WIDTH}}!"


def banner(title):
    return t'''== {t"{title}"} =='''
)py");
  repo.commit("head");

  expect_report(repo, {"HEAD~1..HEAD", "--detail", "full"}, R"yaml(schema_version: 1
detail: full
scope:
  changed_files: 1
  changed_symbols: 2
  changed_test_files: 0
inspect:
- symbol: pkg/render.py::greet
  changes:
  - public signature
  signature:
    before: greet(name) -> Template
    after: greet(name, loud=False) -> Template
  unchanged_tests:
  - tests/test_render.py::test_greet (1 callsite)
  unchanged_callers:
  - pkg/app.py::main (1 callsite)
  facts:
    change_kinds:
    - body changed
    - signature changed
    signals:
    - public signature changed
    - signature changed with unchanged callers
    - implementation changed without test movement
    references:
      before: 2
      after: 2
      delta: 0
    test_references_after: 2
- symbol: pkg/render.py::banner
  changes:
  - added public function
  complexity:
    status: new
  facts:
    change_kinds:
    - added
    signals:
    - public symbol added
    references:
      before: 0
      after: 0
      delta: 0
    test_references_after: 0

)yaml");
}

TEST_F(TemplateStringReports, WorkingTree) {
  // Uncommitted: a t-string edit and an untracked test module full of t-strings.
  repo.write("pkg/render.py", R"py(from string.templatelib import Template


def greet(name) -> Template:
    return t"Hello {name!s}, {T"{name}"}!"
)py");
  repo.write("tests/test_more.py", R"py(from pkg.render import greet


def test_nested():
    assert list(greet("b")) and tr"\d{greet('c')}"
)py");

  expect_report(repo, {"HEAD"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 2
  changed_symbols: 1
  changed_test_files: 1
inspect:
- symbol: pkg/render.py::greet
  changes:
  - implementation
  changed_tests:
  - tests/test_more.py::test_nested (2 callsites)
  unchanged_tests:
  - tests/test_render.py::test_greet (1 callsite)
  unchanged_callers:
  - pkg/app.py::main (1 callsite)

)yaml");
}

}  // namespace
}  // namespace velquorin
