// Project resolution of callers and tests: re-exports, source roots, classes and their bases,
// receivers whose class the file shows, fixtures, and the places that must not hit.
#include "analysis/project/project_impact.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/project/source_roots.hpp"
#include "support/python_snapshot.hpp"

namespace velquorin {
namespace {

using testing::Files;
using testing::snapshot_of;

// Every hit on the symbol `path::qualified` of the head, callers then tests.
std::vector<ReferenceHit> all_hits(const Files& code, const Files& tests, const std::string& path,
                                   const std::string& qualified) {
  // Code and tests go into separate snapshots. The code snapshot serves as both base and head
  // below, so nothing differs between revisions and only references decide the hits.
  const RevisionSnapshot after = snapshot_of(code);
  const RevisionSnapshot test_snapshot = snapshot_of(tests);
  // A single change whose after symbol is the one named. With several matching symbols the loop
  // keeps the last one; with none, the EXPECT below fails but the function still goes on.
  std::vector<SymbolChange> changes(1);
  for (const PythonSymbol& symbol : after.symbols)
    if (symbol.path == path && symbol.qualified_name == qualified) changes[0].after = symbol;
  EXPECT_TRUE(changes[0].after) << qualified;
  // The roots are computed from code and test paths together, so test files count toward the roots
  // just as code files do.
  std::vector<std::string> head_paths = after.paths;
  head_paths.insert(head_paths.end(), test_snapshot.paths.begin(), test_snapshot.paths.end());
  // The same snapshot is passed as base and head, with no file changes. The analysis fills
  // after_impact and test_impact of changes[0] in place.
  analyze_project_impacts(changes, after, after, test_snapshot, {},
                          project_source_roots({}, head_paths));
  // Caller hits come first and test hits after, each in the order its impact lists them. The
  // expected vectors of the cases rely on that order.
  std::vector<ReferenceHit> out;
  for (const ReferenceImpact* impact : {&changes[0].after_impact, &changes[0].test_impact})
    out.insert(out.end(), impact->hits.begin(), impact->hits.end());
  return out;
}

// "path:line" of every hit on the symbol `path::qualified` of the head, callers then tests.
std::vector<std::string> hits_on(const Files& code, const Files& tests, const std::string& path,
                                 const std::string& qualified) {
  // Each hit becomes "path:line"; for example, the Flask() call on the fourth line of
  // tests/test_a.py gives tests/test_a.py:4.
  std::vector<std::string> out;
  for (const ReferenceHit& hit : all_hits(code, tests, path, qualified))
    out.push_back(hit.path.str() + ":" + std::to_string(hit.line));
  return out;
}

const std::pair<std::string, std::string> kApp = {"src/pkg/app.py",
                                                  "class Flask:\n"             // 1
                                                  "    def __init__(self):\n"  // 2
                                                  "        self.x = 1\n"       // 3
                                                  "\n"                         // 4
                                                  "    def open(self):\n"      // 5
                                                  "        return 1\n"};
const std::pair<std::string, std::string> kInit = {"src/pkg/__init__.py",
                                                   "from .app import Flask\n"};

// One parameterised case. name becomes the suffix of the gtest name, so it holds only letters,
// digits and underscores. path and qualified pick the changed symbol in the head. hits lists every
// expected "path:line", callers before tests; an empty list means nothing may hit.
struct Case {
  const char* name;
  Files code;
  Files tests;
  const char* path;
  const char* qualified;
  std::vector<std::string> hits;
};

class ProjectResolution : public ::testing::TestWithParam<Case> {};

// EXPECT_EQ on the whole vector checks the order, and that no extra place hits, not only that the
// expected places are present.
TEST_P(ProjectResolution, HitsExactlyTheExpectedPlaces) {
  const Case& c = GetParam();
  EXPECT_EQ(hits_on(c.code, c.tests, c.path, c.qualified), c.hits);
}

const Case kCases[] = {
    {"package_reexport_in_tests",
     {kApp, kInit},
     {{"tests/test_a.py", "from pkg import Flask\n\ndef test_x():\n    Flask()\n"}},
     "src/pkg/app.py",
     "Flask",
     {"src/pkg/__init__.py:1", "tests/test_a.py:1", "tests/test_a.py:4"}},
    {"constructor_call_reaches_init",
     {kApp, kInit},
     {{"tests/test_a.py", "from pkg import Flask\n\ndef test_x():\n    Flask()\n"}},
     "src/pkg/app.py",
     "Flask.__init__",
     {"tests/test_a.py:4"}},
    {"module_attribute_after_import",
     {kApp, kInit, {"src/pkg/use.py", "import pkg\n\ndef f():\n    return pkg.Flask()\n"}},
     {},
     "src/pkg/app.py",
     "Flask",
     {"src/pkg/__init__.py:1", "src/pkg/use.py:4"}},
    {"chain_of_reexports_with_star_and_alias",
     {{"src/pkg/__init__.py", "from .sub import *\n"},
      {"src/pkg/sub/__init__.py", "from .impl import build as build\n"},
      {"src/pkg/sub/impl.py", "def build():\n    return 1\n"},
      {"src/pkg/use.py", "from pkg import build\n\nbuild()\n"}},
     {},
     "src/pkg/sub/impl.py",
     "build",
     {"src/pkg/sub/__init__.py:1", "src/pkg/use.py:1", "src/pkg/use.py:3"}},
    {"cycle_of_reexports_ends_without_hit",
     {{"a/__init__.py", "from b import thing\n"},
      {"b/__init__.py", "from a import thing\n"},
      {"c.py", "def thing():\n    return 1\n"},
      {"d.py", "from a import thing\n\nthing()\n"}},
     {},
     "c.py",
     "thing",
     {}},
    {"class_import_alone_is_no_hit_of_a_method",
     {kApp, kInit},
     {{"tests/test_a.py", "from pkg.app import Flask\n"}},
     "src/pkg/app.py",
     "Flask.open",
     {}},
    {"instance_in_a_local",
     {kApp, kInit},
     {{"tests/test_a.py",
       "from pkg import Flask\n\ndef test_x():\n    app = Flask()\n"
       "    app.open()\n"}},
     "src/pkg/app.py",
     "Flask.open",
     {"tests/test_a.py:5"}},
    {"instance_in_an_attribute",
     {kApp,
      kInit,
      {"src/pkg/user.py",
       "from pkg.app import Flask\n\nclass User:\n    def __init__(self):\n"
       "        self.app = Flask()\n\n    def go(self):\n"
       "        return self.app.open()\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {"src/pkg/user.py:8"}},
    {"annotated_parameters",
     {kApp,
      kInit,
      {"src/pkg/user.py",
       "from typing import Optional\nfrom pkg import Flask\n\n"
       "def f(a: Optional[Flask]):\n    a.open()\n\n"
       "def g(a: \"Flask | None\"):\n    a.open()\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {"src/pkg/user.py:5", "src/pkg/user.py:8"}},
    {"return_annotation_of_a_function",
     {kApp,
      kInit,
      {"src/pkg/user.py",
       "from pkg import Flask\n\ndef make() -> Flask:\n    return Flask()\n\n"
       "def f():\n    a = make()\n    a.open()\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {"src/pkg/user.py:8"}},
    {"values_through_or_returns_and_calls",
     {kApp,
      kInit,
      {"src/pkg/user.py",
       "from pkg import Flask\n\ndef make():\n    app = Flask()\n"
       "    return app\n\nclass K:\n"
       "    def __init__(self, app: Flask | None = None):\n"
       "        self.app = app or make()\n\n    def go(self):\n"
       "        self.app.open()\n        make().open()\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {"src/pkg/user.py:12", "src/pkg/user.py:13"}},
    {"fixture_from_a_parent_conftest",
     {kApp, kInit},
     {{"tests/conftest.py",
       "import pytest\nfrom pkg import Flask\n\n@pytest.fixture\n"
       "def app():\n    app = Flask()\n    yield app\n"},
      {"tests/unit/test_x.py", "def test_a(app):\n    app.open()\n"}},
     "src/pkg/app.py",
     "Flask.open",
     {"tests/unit/test_x.py:2"}},
    {"self_and_super_in_subclasses",
     {{"m.py",
       "class Base:\n    def m(self):\n        return 1\n\n"     // 1-4
       "class D(Base):\n    def g(self):\n        self.m()\n\n"  // 5-8
       "class E(Base):\n    def m(self):\n        return super().m()\n\n"
       "    def h(self):\n        self.m()\n"}},
     {},
     "m.py",
     "Base.m",
     {"m.py:7", "m.py:11"}},
    {"same_named_method_of_another_class",
     {kApp,
      kInit,
      {"src/pkg/other.py",
       "class Other:\n    def open(self):\n        return 2\n\n"
       "def f():\n    o = Other()\n    o.open()\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {}},
    {"shadowed_names",
     {kApp,
      kInit,
      {"src/pkg/user.py",
       "from pkg import Flask\n\ndef f(app):\n    app.open()\n\n"
       "def g():\n    Flask = dict\n    Flask()\n"}},
     {},
     "src/pkg/app.py",
     "Flask",
     {"src/pkg/__init__.py:1", "src/pkg/user.py:1"}},
    {"unannotated_parameter_is_unknown",
     {kApp, kInit, {"src/pkg/user.py", "def f(app):\n    app.open()\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {}},
    {"class_call_of_a_method",
     {kApp, kInit, {"src/pkg/user.py", "from pkg import Flask\n\nFlask.open(None)\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {"src/pkg/user.py:3"}},
    {"unbound_plain_call_keeps_the_name_rule",
     {{"util.py", "def slugify(x):\n    return x\n"}, {"other.py", "slugify(1)\nrun()\n"}},
     {},
     "util.py",
     "slugify",
     {"other.py:1"}},
    {"decorated_function_takes_the_decorators_annotated_class",
     {{"src/cli/__init__.py", ""},
      {"src/cli/core.py",
       "from typing import Callable\n\n\nclass Group:\n    def command(self):\n"
       "        return 1\n\n\ndef group() -> Callable[[Callable], Group]:\n"
       "    return Group()\n"},
      {"src/cli/app.py",
       "from cli.core import group\n\n\n@group()\ndef main():\n    pass\n\n\n"
       "@main.command()\ndef sub():\n    pass\n"}},
     {},
     "src/cli/core.py",
     "Group.command",
     {"src/cli/app.py:9"}},
    {"property_return_annotation",
     {kApp,
      kInit,
      {"src/pkg/user.py",
       "from pkg.app import Flask\n\n\nclass User:\n    @property\n"
       "    def app(self) -> Flask:\n        return Flask()\n\n"
       "    def go(self):\n        return self.app.open()\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {"src/pkg/user.py:10"}},
    {"a_parameter_hides_the_import_of_its_name",
     {kApp,
      kInit,
      {"src/pkg/user.py",
       "import os.path as app\n\n\ndef f(app: 'Flask'):\n    import a.app\n"
       "    return app.open()\n\n\nfrom pkg.app import Flask\n"}},
     {},
     "src/pkg/app.py",
     "Flask.open",
     {"src/pkg/user.py:6"}},
};

// The suffix of each generated test name is the case's name field.
INSTANTIATE_TEST_SUITE_P(Rules, ProjectResolution, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The caller of a hit is the innermost symbol around it; a call that resolves to that very
// symbol is no hit at all.
TEST(ProjectResolution, CallerIsTheInnermostSymbolButNeverItself) {
  // The trailing numbers are the lines that the expected entries below refer to.
  const std::string lines =
      "def is_docstring(x):\n"                 // 1
      "    return x\n"                         // 2
      "\n"                                     // 3
      "class Line:\n"                          // 4
      "    @property\n"                        // 5
      "    def is_docstring(self):\n"          // 6
      "        return is_docstring(self)\n"    // 7
      "\n"                                     // 8
      "def walk(node):\n"                      // 9
      "    def inner(child):\n"                // 10
      "        return walk(child)\n"           // 11
      "    key = lambda n: is_docstring(n)\n"  // 12
      "    return [walk(c) for c in node]\n"   // 13
      "\n"                                     // 14
      "def fact(n):\n"                         // 15
      "    return n * fact(n - 1)\n"           // 16
      "\n"                                     // 17
      "class Node:\n"                          // 18
      "    def __init__(self, parent):\n"      // 19
      "        self.parent = Node(None)\n"     // 20
      "\n"                                     // 21
      "def make():\n"                          // 22
      "    return fact(3), Node(1)\n";         // 23
  const Files code = {{"mod.py", lines}};
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      // The property calls the module function of its own name.
      {"is_docstring", {"mod.py:7 Line.is_docstring", "mod.py:12 walk"}},
      // Recursion, also from a nested function or a comprehension, is no caller.
      {"walk", {}},
      {"fact", {"mod.py:23 make"}},
      // Constructing the class inside its own __init__ calls the class from there.
      {"Node", {"mod.py:20 Node.__init__", "mod.py:23 make"}},
      {"Node.__init__", {"mod.py:23 make"}},
  };
  // Each qualified name runs a fresh analysis on the same file with no tests.
  for (const auto& [qualified, expected] : cases) {
    std::vector<std::string> got;
    for (const ReferenceHit& hit : all_hits(code, {}, "mod.py", qualified))
      got.push_back(hit.path.str() + ":" + std::to_string(hit.line) + " " +
                    (hit.caller ? hit.caller->str() : "-"));
    // The qualified name labels a failure, since all five names share this one test.
    EXPECT_EQ(got, expected) << qualified;
  }
}

TEST(SourceRoots, SrcAndLibCountOnlyWithAPackageFolder) {
  // src counts because src/pkg holds an __init__.py. lib/tool.py lies directly in lib with no
  // package folder, so lib is left out.
  EXPECT_EQ(default_source_roots({"src/pkg/__init__.py", "lib/tool.py"}),
            std::vector<std::string>{"src"});
  // Here src/pkg has no __init__.py of its own, only src/pkg/sub does, so src does not count.
  // lib/x/__init__.py makes lib a root, because its package folder sits one level below it.
  EXPECT_EQ(default_source_roots({"src/pkg/sub/__init__.py", "lib/x/__init__.py"}),
            std::vector<std::string>{"lib"});
  // The root prefix and the .py suffix are dropped and the remaining folders join with dots, so
  // src/pkg/app.py gives pkg.app.
  EXPECT_EQ(module_name_under_roots("src/pkg/app.py", SourceRoots({"src"})), "pkg.app");
  // An __init__.py names its package, here pkg. The order of the roots does not matter, since only
  // src is a prefix of the path.
  EXPECT_EQ(module_name_under_roots("src/pkg/__init__.py", SourceRoots({"lib", "src"})), "pkg");
  // srcx starts with the letters of src but is another folder, so no root matches and the result
  // is the empty string.
  EXPECT_EQ(module_name_under_roots("srcx/pkg/app.py", SourceRoots({"src"})), "");
}

TEST(ProjectResolutionLimits, DeepChainsAndCyclesOfBasesEnd) {
  // A class whose bases name itself through a cycle, and a long chain of subclasses that name
  // their base twice (without memos, a method search would take 2^39 steps).
  std::string text =
      "class A(B):\n    pass\n\nclass B(A):\n    pass\n\nclass C0:\n"
      "    def m(self):\n        return 1\n";
  // Each C_i lists C_{i-1} twice, so every level doubles the number of base paths leading back to
  // C0.
  for (int i = 1; i < 40; ++i)
    text += "\nclass C" + std::to_string(i) + "(C" + std::to_string(i - 1) + ", C" +
            std::to_string(i - 1) + "):\n    pass\n";
  // x is annotated with the deepest class, whose m comes from C0 through the whole chain. y is
  // annotated with A, whose bases loop through B and never define m.
  text += "\ndef f(x: C39, y: A):\n    x.m()\n    y.m()\n";
  EXPECT_EQ(hits_on({{"m.py", text}}, {}, "m.py", "C0.m"), std::vector<std::string>{"m.py:129"});
}

}  // namespace
}  // namespace velquorin
