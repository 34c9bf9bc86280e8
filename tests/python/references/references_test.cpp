// Import bindings and call sites extracted from small Python snippets.
#include "python/references.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "python/parsed_module.hpp"

namespace velquorin {
namespace {

// Parses the given path and source and returns the module, recording a test failure if parsing did
// not succeed.
ParsedModule parse(const std::string& path, const std::string& source) {
  Result<ParsedModule> parsed = parse_module(path, source);
  EXPECT_TRUE(parsed.ok());
  return std::move(parsed).value();
}

// Gives the label that describe prints for each kind. The four use kinds print shortened labels
// ("read", "write", "delete", "special"), which the expected strings of the use table rely on. "?"
// is returned only for a value outside the enumerators.
const char* kind_text(ReferenceKind kind) {
  switch (kind) {
    case ReferenceKind::import:
      return "import";
    case ReferenceKind::from_import:
      return "from_import";
    case ReferenceKind::call:
      return "call";
    case ReferenceKind::attribute_call:
      return "attribute_call";
    case ReferenceKind::star_import:
      return "star_import";
    case ReferenceKind::assignment:
      return "assignment";
    case ReferenceKind::returned:
      return "returned";
    case ReferenceKind::decorator:
      return "decorator";
    case ReferenceKind::attribute_read:
      return "read";
    case ReferenceKind::attribute_write:
      return "write";
    case ReferenceKind::attribute_delete:
      return "delete";
    case ReferenceKind::special_use:
      return "special";
    case ReferenceKind::entered:
      return "entered";
    case ReferenceKind::iterated:
      return "iterated";
  }
  return "?";
}

// One line per record: kind, name, the optional fields that are present, line, resolution.
std::string describe(const Reference& ref) {
  std::string out = std::string(kind_text(ref.kind)) + " " + ref.name;
  if (ref.receiver) out += " recv=" + ref.receiver->str();
  if (ref.target_name) out += " target=" + ref.target_name->str();
  if (ref.target_module) out += " mod=" + ref.target_module->str();
  out += " @" + std::to_string(ref.line);
  if (ref.unresolved) out += " unresolved";
  return out;
}

// Uses are the attribute reads, writes and deletes and the special-method uses.
bool is_use(const Reference& ref) {
  return ref.kind == ReferenceKind::attribute_read || ref.kind == ReferenceKind::attribute_write ||
         ref.kind == ReferenceKind::attribute_delete || ref.kind == ReferenceKind::special_use;
}

// Facts are every kind that is neither an import, a call nor a use: star imports, assignments,
// returns, decorators, with targets and loop targets.
bool is_fact(const Reference& ref) {
  return ref.kind != ReferenceKind::import && ref.kind != ReferenceKind::from_import &&
         ref.kind != ReferenceKind::call && ref.kind != ReferenceKind::attribute_call &&
         !is_use(ref);
}

// The import bindings and call sites of a module, without the facts of project resolution.
std::vector<Reference> call_sites(const ParsedModule& module) {
  // std::erase_if on a vector keeps the order of the records it leaves, so the result stays in
  // extraction order.
  std::vector<Reference> out = extract_references(module);
  std::erase_if(out, [](const Reference& ref) { return is_fact(ref) || is_use(ref); });
  return out;
}

// Selects which of the three groups describe_all keeps.
enum class Records { calls, facts, uses };

std::vector<std::string> describe_all(const std::string& path, const std::string& source,
                                      Records records = Records::calls) {
  ParsedModule module = parse(path, source);
  std::vector<std::string> out;
  for (const Reference& ref : extract_references(module)) {
    // The call group keeps what is neither a fact nor a use. The fact group adds attribute calls,
    // because resolution follows their receivers; for example, "x = pkg.Cls(1)" yields the
    // assignment and then the attribute call Cls. The use group keeps only the four use kinds.
    const bool wanted = records == Records::uses ? is_use(ref)
                        : records == Records::facts
                            ? is_fact(ref) || ref.kind == ReferenceKind::attribute_call
                            : !is_fact(ref) && !is_use(ref);
    if (wanted) out.push_back(describe(ref));
  }
  return out;
}

// The label also names the generated test, so it must be a valid test name: letters, digits and
// underscores.
struct Case {
  const char* label;
  const char* path;
  const char* source;
  std::vector<std::string> expected;
};

class ReferenceTable : public testing::TestWithParam<Case> {};

TEST_P(ReferenceTable, ExtractsRecords) {
  const Case& c = GetParam();
  EXPECT_EQ(describe_all(c.path, c.source), c.expected) << c.source;
}

// A name resolves only when an import seen earlier in extraction binds it. A call inside a
// function that comes before a later module-level import stays unresolved. An import inside a
// function still binds for later module-level code. A later import of the same name replaces the
// earlier one. Records follow source order, except that a chained call lists the outer call first.
// A relative import that climbs above the root gives an empty module text.
const Case kCases[] = {
    {"module_alias",
     "m.py",
     "import numpy as np\nnp.array(x)\n",
     {"import np recv=numpy mod=numpy @1",
      "attribute_call array recv=np target=array mod=numpy @2"}},
    {"dotted_import_binds_last_segment",
     "m.py",
     "import os.path\nos.path.join(a, b)\npath.join(a, b)\n",
     {"import path recv=os.path mod=os.path @1", "attribute_call join target=join @2 unresolved",
      "attribute_call join recv=path target=join mod=os.path @3"}},
    {"import_list_with_aliases",
     "m.py",
     "import a.b as c, d ,e.f\n",
     {"import c recv=a.b mod=a.b @1", "import d recv=d mod=d @1", "import f recv=e.f mod=e.f @1"}},
    {"relative_imports_in_package",
     "pkg/sub/mod.py",
     "from .utils import build as b\nb()\nfrom .. import x\nfrom . import y\n"
     "from ...top.inner import z\nfrom .... import w\n",
     {"from_import b recv=pkg.sub.utils target=build mod=pkg.sub.utils @1",
      "call b target=build mod=pkg.sub.utils @2", "from_import x recv=pkg target=x mod=pkg @3",
      "from_import y recv=pkg.sub target=y mod=pkg.sub @4",
      "from_import z recv=top.inner target=z mod=top.inner @5",
      "from_import w recv= target=w mod= @6"}},
    {"relative_import_at_root",
     "mod.py",
     "from . import y\nfrom .a import z\n",
     {"from_import y recv= target=y mod= @1", "from_import z recv=a target=z mod=a @2"}},
    {"star_and_parenthesised",
     "m.py",
     "from x import *\nfrom x import (a, b,)\nfrom x import(c)\nfrom x import ((d))\n",
     {"from_import a recv=x target=a mod=x @2", "from_import b recv=x target=b mod=x @2",
      "from_import d recv=x target=d mod=x @4"}},
    {"comments_and_continuations_in_imports",
     "m.py",
     "from x import (\n    a,  # the a.b thing\n    b as c,  # note\n)\n"
     "from y import d, \\\n    e\nimport f, \\\n    g\n",
     {"from_import a recv=x target=a mod=x @1", "from_import c recv=x target=b mod=x @1",
      "from_import d recv=y target=d mod=y @5", "from_import e recv=y target=e mod=y @5",
      "import f recv=f mod=f @7", "import g recv=g mod=g @7"}},
    {"call_before_import_is_unresolved",
     "m.py",
     "def run():\n    helper()\n\nfrom tools import helper\nhelper()\n",
     {"call helper target=helper @2 unresolved",
      "from_import helper recv=tools target=helper mod=tools @4",
      "call helper target=helper mod=tools @5"}},
    {"import_inside_function_stays_visible",
     "m.py",
     "def f():\n    import json\n    from m import g\njson.dumps(g())\n",
     {"import json recv=json mod=json @2", "from_import g recv=m target=g mod=m @3",
      "attribute_call dumps recv=json target=dumps mod=json @4", "call g target=g mod=m @4"}},
    {"self_method",
     "m.py",
     "class A:\n    def f(self):\n        self.render()\n",
     {"attribute_call render recv=self target=render @3 unresolved"}},
    {"chained_calls_outer_first",
     "m.py",
     "a.b(c).d()\n",
     {"attribute_call d recv=a.b() target=d @1 unresolved",
      "attribute_call b recv=a target=b @1 unresolved"}},
    {"other_callee_kinds",
     "m.py",
     "make()()\nhandlers[k]()\n(lambda: g())()\n",
     {"call make target=make @1 unresolved", "call g target=g @3 unresolved"}},
    {"decorator_call_line",
     "m.py",
     "import flask\n\n@app.route('/x')\n@flask.cache\ndef view():\n    pass\n",
     {"import flask recv=flask mod=flask @1",
      "attribute_call route recv=app target=route @3 unresolved"}},
    {"later_import_wins",
     "m.py",
     "import a as m\nimport b as m\nm.f()\nfrom x import g\nfrom y import h as g\ng()\n",
     {"import m recv=a mod=a @1", "import m recv=b mod=b @2",
      "attribute_call f recv=m target=f mod=b @3", "from_import g recv=x target=g mod=x @4",
      "from_import g recv=y target=h mod=y @5", "call g target=h mod=y @6"}},
    {"calls_in_defaults_bases_and_arguments",
     "m.py",
     "def f(x=g()):\n    return outer(inner(1), k=kw())\nclass C(Base(h())):\n    y = k()\n",
     {"call g target=g @1 unresolved", "call outer target=outer @2 unresolved",
      "call inner target=inner @2 unresolved", "call kw target=kw @2 unresolved",
      "call Base target=Base @3 unresolved", "call h target=h @3 unresolved",
      "call k target=k @4 unresolved"}},
    {"multiline_call_uses_callee_line",
     "m.py",
     "x = (\n    obj\n    .method\n)(1)\nf(\n  2)\n",
     {"call f target=f @5 unresolved"}},
    {"spaces_and_comments_around_the_dot",
     "m.py",
     "import numpy as np\nnp . array(x)\nf(np.  # see x.y\n  zeros())\n",
     {"import np recv=numpy mod=numpy @1", "attribute_call array recv=np target=array mod=numpy @2",
      "call f target=f @3 unresolved", "attribute_call zeros recv=np target=zeros mod=numpy @3"}},
    {"keyword_like_names_are_identifiers",
     "m.py",
     "print(x)\nmatch(y)\nexec(z)\n",
     {"call print target=print @1 unresolved", "call match target=match @2 unresolved",
      "call exec target=exec @3 unresolved"}},
    {"empty_file", "m.py", "", {}},
};

// Names each instance after its case label instead of its index.
INSTANTIATE_TEST_SUITE_P(References, ReferenceTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.label; });

// What project resolution reads besides call sites, with the attribute calls whose receivers
// it follows.
const Case kFactCases[] = {
    {"assignment_of_a_construction",
     "m.py",
     "x = pkg.Cls(1)\ny = 2\n",
     {"assignment x recv=pkg.Cls() @1", "attribute_call Cls recv=pkg target=Cls @1 unresolved",
      "assignment y @2"}},
    {"annotated_attribute",
     "m.py",
     "class K:\n    def f(self):\n        self.a: Cls = make()\n        self.a.go()\n",
     {"assignment self.a recv=make() target=Cls @3",
      "attribute_call go recv=self.a target=go @4 unresolved"}},
    {"targets_that_bind_no_single_name", "m.py", "a, b = 1, 2\nd[k] = 3\nself.a.b = 4\n", {}},
    {"class_in_a_function_stands_for_its_first_base",
     "m.py",
     "class Top(Base):\n    pass\n\n\ndef f():\n    class Local(mod.Base, Mixin):\n"
     "        pass\n\n    class Plain:\n        pass\n",
     {"assignment Local recv=mod.Base @6"}},
    {"returns_and_yields",
     "m.py",
     "def f():\n    return Cls()\n\ndef g():\n    yield app\n\ndef h():\n    return 1\n",
     {"returned  recv=Cls() @2", "returned  recv=app @5"}},
    {"decorators_on_the_definition_line",
     "m.py",
     "@pytest.fixture\n@pytest.fixture(scope='x')\n@a[0]\ndef f():\n    pass\n",
     {"decorator pytest.fixture @4", "decorator pytest.fixture @4",
      "attribute_call fixture recv=pytest target=fixture @2 unresolved"}},
    {"star_import_resolved",
     "pkg/sub/a.py",
     "from ..m import *\nfrom x import y\n",
     {"star_import * recv=pkg.m @1"}},
    {"receivers_kept_for_resolution",
     "m.py",
     "super().f()\nself.x.g()\nself.x.y.h()\nself.x[0].i()\nCls(1).j()\n",
     {"attribute_call f recv=super() target=f @1 unresolved",
      "attribute_call g recv=self.x target=g @2 unresolved",
      "attribute_call h target=h @3 unresolved", "attribute_call i target=i @4 unresolved",
      "attribute_call j recv=Cls() target=j @5 unresolved"}},
    {"with_targets",
     "m.py",
     "with a.B() as b, c as d, e():\n    pass\nwith f() as (g, h):\n    pass\n"
     "async def k():\n    async with m.s(1) as t, x[0] as u:\n        pass\n",
     {"entered b recv=a.B() @1", "attribute_call B recv=a target=B @1 unresolved",
      "entered d recv=c @1", "entered t recv=m.s() @6",
      "attribute_call s recv=m target=s @6 unresolved", "entered u @6"}},
    {"loop_targets",
     "m.py",
     "for p in self.params:\n    pass\nfor a, b in c:\n    pass\n"
     "x = [q for q in f(1) if q]\nasync def g():\n    async for r in s[0]:\n        pass\n",
     {"iterated p recv=self.params @1", "assignment x @5", "iterated q recv=f() @5",
      "iterated r @7"}},
    {"casts_and_autouse",
     "m.py",
     "a = t.cast(Cmd, x)\nb = cast('type[T]', Cmd)\n"
     "@pytest.fixture(autouse=True)\n@pytest.fixture(autouse=False)\ndef f():\n    pass\n",
     {"assignment a recv=Cmd() @1", "attribute_call cast recv=t target=cast @1 unresolved",
      "assignment b recv=Cmd @2", "decorator pytest.fixture target=autouse @5",
      "decorator pytest.fixture @5",
      "attribute_call fixture recv=pytest target=fixture @3 unresolved",
      "attribute_call fixture recv=pytest target=fixture @4 unresolved"}},
};

// Checks the fact group from kFactCases.
class FactTable : public testing::TestWithParam<Case> {};

TEST_P(FactTable, ExtractsFacts) {
  const Case& c = GetParam();
  EXPECT_EQ(describe_all(c.path, c.source, Records::facts), c.expected) << c.source;
}

// Names each fact case after its label.
INSTANTIATE_TEST_SUITE_P(Facts, FactTable, testing::ValuesIn(kFactCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.label; });

// Attribute reads, writes and deletes outside calls, and the special methods that operators,
// statements and builtins run, with the receivers project resolution follows; a module's
// attributes run no code and are left out.
const Case kUseCases[] = {
    {"attributes_read_written_deleted",
     "m.py",
     "import os\nclass K:\n    def f(self, o):\n        o.a = self.b.c\n        del o.d\n"
     "        o.e += 1\n        os.path.sep\n        o.m(x).n\n        x[0].y\n",
     {"write a recv=o @4", "read c recv=self.b @4", "read b recv=self @4", "delete d recv=o @5",
      "read e recv=o @6", "write e recv=o @6", "read n recv=o.m() @8", "read y @9",
      "special __getitem__ recv=x @9"}},
    {"special_methods_of_operators_and_statements",
     "m.py",
     "def f(s, t):\n    s[1] = t[2]\n    del s[3]\n    for a in s: pass\n    b = 'k' in s\n"
     "    c = s == t\n    d = f'{s!r}{t}'\n    e = s + t\n    if s: pass\n    a, b = t\n"
     "    g(*s)\n    with s as h: pass\n    '%r' % (s, t)\n    s.x[0] += 1\n",
     {"special __setitem__ recv=s @2", "special __getitem__ recv=t @2",
      "special __delitem__ recv=s @3", "special __iter__ recv=s @4",
      "special __contains__ recv=s @5", "special __eq__ recv=s @6", "special __repr__ recv=s @7",
      "special __str__ recv=t @7", "special __add__ recv=s @8", "special __bool__ recv=s @9",
      "special __iter__ recv=t @10", "special __iter__ recv=s @11", "special __enter__ recv=s @12",
      "special __repr__ recv=s @13", "special __repr__ recv=t @13",
      "special __getitem__ recv=s.x @14", "special __setitem__ recv=s.x @14", "read x recv=s @14"}},
    // A repeat through self adds no edge within its definition; a local may be rebound.
    {"uses_through_self_once_per_definition",
     "m.py",
     "class K:\n    def f(self, o):\n        self.a\n        self.a[0]\n        o.b\n        o.b\n"
     "        def inner():\n            self.a\n        self.a[1]\n\n    def g(self):\n"
     "        self.a\n",
     {"read a recv=self @3", "special __getitem__ recv=self.a @4", "read b recv=o @5",
      "read b recv=o @6", "read a recv=self @8", "read a recv=self @12"}},
    {"builtins_unless_an_import_binds_the_name",
     "m.py",
     "len(s)\nrepr(obj.part)\ndict(make())\nlen(key=s)\nfrom m import iter\niter(s)\n",
     {"special __len__ recv=s @1", "special __repr__ recv=obj.part @2", "read part recv=obj @2",
      "special __iter__ recv=make() @3", "special __getitem__ recv=make() @3"}},
};

// Checks the use group from kUseCases.
class UseTable : public testing::TestWithParam<Case> {};

// Uses include special methods implied by syntax. "s[1] = t[2]" yields __setitem__ on s and
// __getitem__ on t, and a builtin such as len yields __len__ unless an import has bound that name.
TEST_P(UseTable, ExtractsUses) {
  const Case& c = GetParam();
  EXPECT_EQ(describe_all(c.path, c.source, Records::uses), c.expected) << c.source;
}

// Names each use case after its label.
INSTANTIATE_TEST_SUITE_P(Uses, UseTable, testing::ValuesIn(kUseCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.label; });

// The module is destroyed at the end of the inner block, before any check runs. The references
// must therefore hold their own path and name texts, not views into the module.
TEST(References, RecordsOwnCopiesOfPathAndTexts) {
  std::vector<Reference> refs;
  {
    ParsedModule module = parse("pkg/sub/mod.py", "from .utils import build as b\nb()\n");
    // From the two records, the from-import comes first and the call to b second.
    refs = call_sites(module);
  }
  ASSERT_EQ(refs.size(), 2u);
  Reference expected;
  expected.path = "pkg/sub/mod.py";
  expected.name = "b";
  expected.target_name = "build";
  expected.target_module = "pkg.sub.utils";
  expected.line = 2;
  // The call through the from-import alias resolves to build in pkg.sub.utils and has no receiver.
  expected.unresolved = false;
  expected.kind = ReferenceKind::call;
  EXPECT_EQ(refs[1], expected);
  EXPECT_EQ(refs[0].path, "pkg/sub/mod.py");
}

// Relative imports climb from the import path (the file's path below its source root) when one
// is set; records keep the file's own path.
TEST(References, RelativeImportsClimbFromTheImportPath) {
  // The file is parsed under its full path, but relative imports climb from the import path set
  // next.
  ParsedModule module =
      parse("src/flask/__init__.py", "from .app import Flask\nfrom .. import top\nimport src.x\n");
  // With this import path, ".app" becomes flask.app. ".." climbs above flask and gives the empty
  // module. The absolute "import src.x" is not changed.
  module.import_path = "flask/__init__.py";
  std::vector<std::string> described;
  for (const Reference& ref : extract_references(module)) {
    described.push_back(describe(ref));
    EXPECT_EQ(ref.path, "src/flask/__init__.py");
  }
  EXPECT_EQ(described,
            (std::vector<std::string>{
                "from_import Flask recv=flask.app target=Flask mod=flask.app @1",
                "from_import top recv= target=top mod= @2", "import x recv=src.x mod=src.x @3"}));
}

// An import's module, alias and imported name, and the file's path, are one text each that
// every reference made through them shares: a long module name is never copied per call.
TEST(References, ReferencesOfOneImportShareItsTexts) {
  // The source gives 8 records in order: the import, the two from-imports, m.x(), e(), m.y(), e()
  // and f().
  ParsedModule module = parse("pkg/mod.py",
                              "import a.b as m\nfrom .c import d as e, f\nm.x()\ne()\nm.y()\n"
                              "e()\nf()\n");
  const std::vector<Reference> refs = call_sites(module);
  ASSERT_EQ(refs.size(), 8u);
  const Reference& import = refs[0];
  const Reference& from_d = refs[1];
  const Reference& from_f = refs[2];
  // same_as compares the identity of the shared text, not just its characters. For a plain import,
  // the receiver and the target module are one text, "a.b".
  EXPECT_TRUE(import.receiver->same_as(*import.target_module));
  EXPECT_TRUE(from_d.target_module->same_as(*from_f.target_module));  // one per statement
  for (const Reference& ref : refs)
    EXPECT_TRUE(ref.path.same_as(import.path)) << describe(ref);
  // The two calls through m point to the import's module text and share one receiver text "m".
  for (const std::size_t i : {3, 5}) {  // m.x(), m.y()
    EXPECT_TRUE(refs[i].target_module->same_as(*import.target_module)) << describe(refs[i]);
    EXPECT_EQ(*refs[i].receiver, "m");
    EXPECT_TRUE(refs[i].receiver->same_as(*refs[3].receiver));
  }
  // The two calls to e share both the module text and the imported name "d" with the from-import
  // that bound it.
  for (const std::size_t i : {4, 6}) {  // e()
    EXPECT_TRUE(refs[i].target_module->same_as(*from_d.target_module)) << describe(refs[i]);
    EXPECT_TRUE(refs[i].target_name->same_as(*from_d.target_name)) << describe(refs[i]);
  }
  // f() shares the imported name of its own binding, separate from d's.
  EXPECT_TRUE(refs[7].target_name->same_as(*from_f.target_name));
}

TEST(References, ErrorTolerantTreeStillYieldsWhatItShows) {
  ParsedModule module = parse("m.py", "import os\nx = (\nos.getcwd()\ndef broken(:\n    run()\n");
  EXPECT_TRUE(module.has_parse_errors);
  std::vector<std::string> got;
  for (const Reference& ref : call_sites(module))
    got.push_back(describe(ref));
  const std::vector<std::string> expected = {
      "import os recv=os mod=os @1",
      "attribute_call getcwd recv=os target=getcwd mod=os @3",
      "call run target=run @5 unresolved",
  };
  EXPECT_EQ(got, expected);
}

TEST(References, DeepBinaryExpressionDoesNotExhaustTheStack) {
  // The terms nest into a binary expression 100000 levels deep. Reserving 4 bytes per "a + " term
  // plus the tail avoids repeated growth.
  constexpr int kTerms = 100000;
  std::string source = "x = ";
  source.reserve(kTerms * 4 + 16);
  for (int i = 0; i < kTerms; ++i)
    source += "a + ";
  source += "g()\n";
  ParsedModule module = parse("deep.py", source);
  // The one call g() at the bottom must be found; the "a" operands add no call sites.
  std::vector<Reference> refs = call_sites(module);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(describe(refs[0]), "call g target=g @1 unresolved");
}

TEST(References, DeepTupleTargetsDoNotExhaustTheStack) {
  constexpr int kDepth = 50000;
  std::string source = std::string(kDepth, '(') + "o.a,";
  for (int i = 1; i < kDepth; ++i)
    source += "),";
  source += ") = x\ndel o.b\n";
  // The use of o.a is nested too deeply to be recorded, but the walk must reach the next
  // statement.
  ParsedModule module = parse("deep.py", source);
  std::vector<std::string> uses;
  for (const Reference& ref : extract_references(module))
    if (is_use(ref)) uses.push_back(describe(ref));
  // The target below the depth that is followed is left out; the statements after it are not.
  ASSERT_FALSE(uses.empty());
  EXPECT_EQ(uses.back(), "delete b recv=o @2");
}

TEST(References, DeepNestedCallsAreAllFoundOutermostFirst) {
  constexpr int kDepth = 50000;
  std::string source = "from lib import f\n";
  for (int i = 0; i < kDepth; ++i)
    source += "f(";
  source += "x";
  source += std::string(kDepth, ')');
  source += "\n";
  ParsedModule module = parse("deep.py", source);
  std::vector<Reference> refs = call_sites(module);
  ASSERT_EQ(refs.size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(refs[0].kind, ReferenceKind::from_import);
  for (std::size_t i = 1; i < refs.size(); ++i) {
    ASSERT_EQ(describe(refs[i]), "call f target=f mod=lib @2") << i;
  }
}

}  // namespace
}  // namespace velquorin
