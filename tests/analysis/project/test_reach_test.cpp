// Transitive test reach on small projects: one case per kind of edge a chain can take, with
// the tests that must stay out (an unrelated class's method of the same name, a test that only
// imports the module), the first caller that a chained test names, and the widening of the
// selection where no edge can bound a change.
#include "analysis/project/test_reach.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/project/project_impact.hpp"
#include "support/python_snapshot.hpp"

namespace velquorin {
namespace {

using testing::Files;
using testing::snapshot_of;

// Keeps the changes as well as the selection, because the chained tests of each change are stored
// on its SymbolChange.
struct Reached {
  std::vector<SymbolChange> changes;
  TestSelection selection;
};

// The transitive reach of the changes to `changed` (qualified names in `path` of the head).
Reached reach(const Files& code, const Files& tests, const std::string& path,
              const std::vector<std::string>& changed, const Files& base_code = {},
              const std::vector<FileChange>& file_changes = {},
              const PytestFiles* collected = nullptr, const RunTasks& run_tasks = run_in_turn) {
  // The base snapshot is built from the head code unless base_code is given, so by default base
  // and head come from the same files.
  const RevisionSnapshot before = snapshot_of(base_code.empty() ? code : base_code);
  const RevisionSnapshot after = snapshot_of(code);
  const RevisionSnapshot test_snapshot = snapshot_of(tests);
  // Holds the changes and the selection that the analysis writes back into.
  Reached run;
  // One change per name, in the given order; the tests index run.changes by that order.
  for (const std::string& qualified : changed) {
    SymbolChange& change = run.changes.emplace_back();
    change.path = path;
    change.qualified_name = qualified;
    // Code and test symbols are both searched, so a fixture in a conftest.py can be the changed
    // symbol. When several symbols match, the last one found is kept.
    for (const auto* symbols : {&after.symbols, &test_snapshot.symbols})
      for (const PythonSymbol& symbol : *symbols)
        if (symbol.path == path && symbol.qualified_name == qualified) change.after = symbol;
    // A missing symbol fails the test, but the analysis still runs.
    EXPECT_TRUE(change.after) << qualified;
  }
  // No source roots are given here. The selection, the collected-files filter and the task runner
  // are passed through, and run_in_turn is the runner unless a caller supplies one.
  analyze_project_impacts(run.changes, before, after, test_snapshot, file_changes, {},
                          &run.selection, collected, run_tasks);
  return run;
}

// The chain entry → helper → Base().run() → self.step() links every function here. Child overrides
// step and calls Base.step through super(). Other.step shares only the name.
const std::pair<std::string, std::string> kCore = {"pkg/core.py",
                                                   "class Base:\n"
                                                   "    def run(self):\n"
                                                   "        return self.step()\n"
                                                   "\n"
                                                   "    def step(self):\n"
                                                   "        return 1\n"
                                                   "\n"
                                                   "\n"
                                                   "class Child(Base):\n"
                                                   "    def step(self):\n"
                                                   "        return super().step() + 1\n"
                                                   "\n"
                                                   "\n"
                                                   "class Other:\n"
                                                   "    def step(self):\n"
                                                   "        return 3\n"
                                                   "\n"
                                                   "\n"
                                                   "def helper():\n"
                                                   "    return Base().run()\n"
                                                   "\n"
                                                   "\n"
                                                   "def entry():\n"
                                                   "    return helper()\n"};

// Classes held in class attributes, locals and parameters, contexts entered with "with", and
// same-named methods of an unrelated class that a resolved receiver must not reach.
const std::pair<std::string, std::string> kContext = {
    "pkg/ctx.py",
    "import typing as t\n"
    "\n"
    "\n"
    "class Context:\n"
    "    def __init__(self, command):\n"
    "        self.command = command\n"
    "\n"
    "    def __enter__(self) -> 'Context':\n"
    "        return self\n"
    "\n"
    "    def __exit__(self, *exc):\n"
    "        return False\n"
    "\n"
    "    def lookup_value(self):\n"
    "        return 1\n"
    "\n"
    "\n"
    "class Param:\n"
    "    def __init__(self, name):\n"
    "        self.name = name\n"
    "\n"
    "    def process_value(self):\n"
    "        return self.name\n"
    "\n"
    "\n"
    "class Other:\n"
    "    def __init__(self):\n"
    "        self.x = 0\n"
    "\n"
    "    def lookup_value(self):\n"
    "        return 2\n"
    "\n"
    "    def process_value(self):\n"
    "        return 3\n"
    "\n"
    "\n"
    "class Command:\n"
    "    context_class: type[Context] = Context\n"
    "\n"
    "    def __init__(self, params: list[Param] | None = None):\n"
    "        self.params: list[Param] = params or []\n"
    "\n"
    "    def make_context(self) -> Context:\n"
    "        return self.context_class(self)\n"
    "\n"
    "    def main(self):\n"
    "        with self.make_context() as ctx:\n"
    "            return ctx.lookup_value()\n"
    "\n"
    "    def process(self):\n"
    "        return [p.process_value() for p in self.params]\n"
    "\n"
    "\n"
    "class Group(Command):\n"
    "    def run(self):\n"
    "        for param in self.params:\n"
    "            param.process_value()\n"
    "\n"
    "\n"
    "def build(cls: type[Param] | None = None):\n"
    "    if cls is None:\n"
    "        cls = Param\n"
    "\n"
    "    def make():\n"
    "        return cls('x')\n"
    "\n"
    "    return make()\n"
    "\n"
    "\n"
    "def build_cast():\n"
    "    cls = t.cast('type[T]', Param)\n"
    "    return cls('y')\n"};

// One reach case. The changed symbol is path plus changed, and selected holds the expected pytest
// node ids in order, with Class:: inserted for tests inside a class.
struct EdgeCase {
  const char* name;
  Files code;
  Files tests;
  std::string path;
  std::string changed;
  std::vector<std::string> selected;
};

// A missed edge drops an id from the selection, and an edge added by name alone adds an extra one.
// Either way the EXPECT_EQ on node ids fails.
TEST(TestReach, EveryKindOfEdgeAndWhatStaysOut) {
  // In the first case, Base.step is reached through Base.run's self.step(), then helper and entry,
  // so test_entry is selected. test_imports_only only touches the module and stays out. Cases
  // whose description begins with "..." repeat the case before them with one change, such as
  // merge.py importing pkg.bar, or _stdout being imported from the module that made it.
  const std::vector<EdgeCase> cases = {
      {"a chain of plain calls",
       {kCore},
       {{"tests/test_a.py",
         "import pkg.core\nfrom pkg.core import entry\n\n\ndef test_entry():\n    assert entry()\n"
         "\n\ndef test_imports_only():\n    assert pkg.core\n"}},
       "pkg/core.py",
       "Base.step",
       {"tests/test_a.py::test_entry"}},
      {"an override through self and its class hierarchy, not a same-named method elsewhere",
       {kCore},
       {{"tests/test_a.py",
         "from pkg.core import entry, Other\n\n\ndef test_entry():\n    assert entry()\n\n\n"
         "def test_other():\n    assert Other().step()\n"}},
       "pkg/core.py",
       "Child.step",
       {"tests/test_a.py::test_entry"}},
      {"super() from an override",
       {kCore},
       {{"tests/test_a.py",
         "from pkg.core import Child\n\n\ndef test_child():\n    assert Child().step()\n"}},
       "pkg/core.py",
       "Base.step",
       {"tests/test_a.py::test_child"}},
      {"a receiver of another class reaches only that class's method",
       {kCore},
       {{"tests/test_a.py",
         "from pkg.core import Other\n\n\ndef test_other():\n    assert Other().step()\n"}},
       "pkg/core.py",
       "Base.step",
       {}},
      {"construction reaches __init__, and __post_init__ of a dataclass",
       {{"pkg/model.py",
         "import dataclasses\n\n\n@dataclasses.dataclass\nclass Point:\n    x: int\n\n"
         "    def __post_init__(self):\n        self.x = abs(self.x)\n\n\n"
         "def origin():\n    return Point(0)\n"}},
       {{"tests/test_model.py",
         "from pkg.model import origin\n\n\ndef test_origin():\n    assert origin()\n"}},
       "pkg/model.py",
       "Point.__post_init__",
       {"tests/test_model.py::test_origin"}},
      {"a fixture of a conftest.py above, and the fixture it needs",
       {kCore},
       {{"tests/conftest.py",
         "import pytest\nfrom pkg.core import entry\n\n\n@pytest.fixture\ndef inner():\n"
         "    return entry()\n\n\n@pytest.fixture\ndef outer(inner):\n    return inner\n"},
        {"tests/unit/test_b.py",
         "def test_outer(outer):\n    assert outer\n\n\ndef test_plain():\n    assert True\n"}},
       "pkg/core.py",
       "helper",
       {"tests/unit/test_b.py::test_outer"}},
      {"setUp of a unittest case and the methods of Test* classes",
       {kCore},
       {{"tests/test_c.py",
         "import unittest\nfrom pkg.core import entry\n\n\nclass Case(unittest.TestCase):\n"
         "    def setUp(self):\n        self.value = entry()\n\n    def test_value(self):\n"
         "        assert self.value\n\n\nclass TestGroup:\n    def test_call(self):\n"
         "        assert entry()\n\n    def helper_not_a_test(self):\n        return entry()\n"}},
       "pkg/core.py",
       "helper",
       {"tests/test_c.py::Case::test_value", "tests/test_c.py::TestGroup::test_call"}},
      {"a function named as a value inside another",
       {{"pkg/table.py",
         "def target():\n    return 1\n\n\ndef dispatch():\n    handler = target\n"
         "    return run(handler)\n"}},
       {{"tests/test_table.py",
         "from pkg.table import dispatch\n\n\ndef test_dispatch():\n    assert dispatch()\n"}},
       "pkg/table.py",
       "target",
       {"tests/test_table.py::test_dispatch"}},
      {"calling an instance runs its class's __call__",
       {{"pkg/cmd.py", "class Cmd:\n    def __call__(self):\n        return 1\n"}},
       {{"tests/test_cmd.py",
         "from pkg.cmd import Cmd\n\n\ndef test_call():\n    command = Cmd()\n"
         "    assert command()\n\n\ndef test_make():\n    assert Cmd\n"}},
       "pkg/cmd.py",
       "Cmd.__call__",
       {"tests/test_cmd.py::test_call"}},
      {"a context manager is entered and left where it is made",
       {{"pkg/ctx.py",
         "class Ctx:\n    def __enter__(self):\n        return self\n\n"
         "    def __exit__(self, *exc):\n        return False\n\n\n"
         "def use():\n    with Ctx():\n        pass\n"}},
       {{"tests/test_ctx.py", "from pkg.ctx import use\n\n\ndef test_use():\n    use()\n"}},
       "pkg/ctx.py",
       "Ctx.__exit__",
       {"tests/test_ctx.py::test_use"}},
      {"a receiver of unknown class reaches the methods of that name, not special ones",
       {{"pkg/items.py",
         "class Item:\n    def process_item(self):\n        return 1\n\n"
         "    def __len__(self):\n        return 1\n\n\n"
         "def handle(obj):\n    len(obj)\n    obj.__len__()\n    return obj.process_item()\n"}},
       {{"tests/test_items.py",
         "from pkg.items import handle\n\n\ndef test_handle():\n    assert handle(None)\n"}},
       "pkg/items.py",
       "Item.process_item",
       {"tests/test_items.py::test_handle"}},
      {"a same-named call inside a method comes from the method, not from its class",
       {{"pkg/tree.py",
         "class Leaf:\n    def describe(self):\n        return 1\n\n\n"
         "class Node:\n    def describe(self, child: Leaf):\n        return child.describe()\n\n\n"
         "def build():\n    return Node()\n"}},
       {{"tests/test_tree.py",
         "from pkg.tree import Leaf, Node, build\n\n\ndef test_build():\n    assert build()\n\n\n"
         "def test_describe():\n    assert Node().describe(Leaf())\n"}},
       "pkg/tree.py",
       "Leaf.describe",
       {"tests/test_tree.py::test_describe"}},
      {"a built-in type's method name on an unknown receiver reaches no method of a module "
       "the file does not import",
       {{"pkg/bar.py", "class Bar:\n    def update(self, values):\n        return values\n"},
        {"pkg/merge.py", "def merge(options):\n    options.update({})\n    return options\n"}},
       {{"tests/test_bar.py",
         "from pkg.merge import merge\n\n\ndef test_merge():\n    assert merge({}) == {}\n"}},
       "pkg/bar.py",
       "Bar.update",
       {}},
      {"... but reaches those of the modules it imports",
       {{"pkg/bar.py", "class Bar:\n    def update(self, values):\n        return values\n"},
        {"pkg/merge.py",
         "from pkg.bar import Bar\n\n\ndef merge(options):\n    options.update({})\n"
         "    return options\n"}},
       {{"tests/test_bar.py",
         "from pkg.merge import merge\n\n\ndef test_merge():\n    assert merge(None)\n"}},
       "pkg/bar.py",
       "Bar.update",
       {"tests/test_bar.py::test_merge"}},
      {"an instance handed on has its protocol methods called by whoever receives it",
       {{"pkg/sink.py",
         "import io\n\n\nclass Sink(io.StringIO):\n    def write(self, text):\n"
         "        return super().write(text)\n\n\n"
         "def capture(print_to):\n    out = Sink()\n    print_to(out)\n    return out\n"}},
       {{"tests/test_sink.py",
         "from pkg.sink import capture\n\n\ndef test_capture():\n"
         "    assert capture(lambda out: print('x', file=out))\n\n\n"
         "def test_nothing():\n    assert capture\n"}},
       "pkg/sink.py",
       "Sink.write",
       {"tests/test_sink.py::test_capture"}},
      {"a method nothing in the project calls is reached from where its class is made",
       {{"pkg/hooks.py",
         "class Hook:\n    def on_event(self, event):\n        return event\n\n\n"
         "def install(registry):\n    registry.register(Hook())\n"}},
       {{"tests/test_hooks.py",
         "from pkg.hooks import Hook, install\n\n\ndef test_install():\n"
         "    install(Registry())\n\n\ndef test_imports_only():\n    assert Hook\n"}},
       "pkg/hooks.py",
       "Hook.on_event",
       {"tests/test_hooks.py::test_install"}},
      {"a subclass's instance has the protocol methods of its base",
       {{"pkg/shape.py",
         "class Shape:\n    def __repr__(self):\n        return 'shape'\n\n\n"
         "class Square(Shape):\n    pass\n\n\ndef make():\n    return Square()\n"}},
       {{"tests/test_shape.py",
         "from pkg.shape import make\n\n\ndef test_make():\n    assert repr(make())\n"}},
       "pkg/shape.py",
       "Shape.__repr__",
       {"tests/test_shape.py::test_make"}},
      {"a decorator runs for the definitions it decorates",
       {{"pkg/deco.py",
         "def traced(func):\n    def wrapper(*args):\n        return func(*args)\n\n"
         "    return wrapper\n\n\n@traced\ndef work():\n    return 1\n\n\ndef rest():\n"
         "    return 2\n"}},
       {{"tests/test_deco.py",
         "from pkg.deco import rest, work\n\n\ndef test_work():\n    assert work()\n\n\n"
         "def test_rest():\n    assert rest()\n"}},
       "pkg/deco.py",
       "traced",
       {"tests/test_deco.py::test_work"}},
      {"a class defined inside a test is constructed as its first base",
       {{"pkg/s.py",
         "class Session:\n    def get(self, url):\n        return self.request(url)\n\n"
         "    def request(self, url):\n        return url\n"}},
       {{"tests/test_s.py",
         "import pkg.s as mod\n\n\ndef test_custom():\n    class Custom(mod.Session):\n"
         "        pass\n\n    session = Custom()\n    assert session.get('x')\n\n\n"
         "def test_unrelated():\n    class Plain:\n        def get(self, url):\n"
         "            return url\n\n    assert Plain().get('z')\n"}},
       "pkg/s.py",
       "Session.request",
       {"tests/test_s.py::test_custom"}},
      {"calling what a function made runs the closure it defined",
       {{"pkg/c.py",
         "def make_stream(name):\n    def func():\n        return name\n\n    return func\n\n\n"
         "_stdout = make_stream('out')\n\n\ndef get_stdout():\n    return _stdout()\n\n\n"
         "def other():\n    return 1\n"}},
       {{"tests/test_c.py",
         "from pkg.c import get_stdout, other\n\n\ndef test_out():\n    assert get_stdout()\n"
         "\n\ndef test_other():\n    assert other()\n"}},
       "pkg/c.py",
       "make_stream",
       {"tests/test_c.py::test_out"}},
      {"... also where the name is imported from the module that made it",
       {{"pkg/c.py",
         "def make_stream(name):\n    def func():\n        return name\n\n    return func\n\n\n"
         "_stdout = make_stream('out')\n"},
        {"pkg/use.py", "from pkg.c import _stdout\n\n\ndef get_stdout():\n    return _stdout()\n"}},
       {{"tests/test_c.py",
         "from pkg.use import get_stdout\n\n\ndef test_out():\n    assert get_stdout()\n"}},
       "pkg/c.py",
       "make_stream",
       {"tests/test_c.py::test_out"}},
      {"a changed class through its construction",
       {kCore},
       {{"tests/test_a.py",
         "from pkg.core import entry, Other\n\n\ndef test_entry():\n    assert entry()\n\n\n"
         "def test_other():\n    assert Other()\n"}},
       "pkg/core.py",
       "Base",
       {"tests/test_a.py::test_entry"}},
      {"a class held in a class attribute, inherited, is constructed through self",
       {kContext},
       {{"tests/test_ctx.py",
         "from pkg.ctx import Group, Other\n\n\ndef test_group():\n    Group().make_context()\n"
         "\n\ndef test_other():\n    Other()\n"}},
       "pkg/ctx.py",
       "Context.__init__",
       {"tests/test_ctx.py::test_group"}},
      {"a class bound to a parameter, a local, a closure or a cast is constructed",
       {kContext},
       {{"tests/test_build.py",
         "from pkg import ctx\n\n\ndef test_build():\n    ctx.build()\n\n\n"
         "def test_cast():\n    ctx.build_cast()\n\n\ndef test_command():\n    ctx.Command()\n"}},
       "pkg/ctx.py",
       "Param.__init__",
       {"tests/test_build.py::test_build", "tests/test_build.py::test_cast"}},
      {"a with target has the class its value's __enter__ returns",
       {kContext},
       {{"tests/test_with.py",
         "from pkg.ctx import Command\n\n\ndef test_main():\n    Command().main()\n\n\n"
         "def test_entered():\n    with Command().make_context() as ctx:\n"
         "        ctx.lookup_value()\n\n\ndef test_made():\n    Command().make_context()\n"}},
       "pkg/ctx.py",
       "Context.lookup_value",
       {"tests/test_with.py::test_main", "tests/test_with.py::test_entered"}},
      {"a with target's method of an unrelated class of the same name stays out",
       {kContext},
       {{"tests/test_with.py",
         "from pkg.ctx import Command\n\n\ndef test_main():\n    Command().main()\n"}},
       "pkg/ctx.py",
       "Other.lookup_value",
       {}},
      {"with reaches __enter__ and __exit__ of what a call returns",
       {kContext},
       {{"tests/test_with.py",
         "from pkg.ctx import Command\n\n\ndef test_main():\n    Command().main()\n\n\n"
         "def test_made():\n    Command()\n"}},
       "pkg/ctx.py",
       "Context.__exit__",
       {"tests/test_with.py::test_main"}},
      {"loop and comprehension variables over an annotated list, inherited",
       {kContext},
       {{"tests/test_loop.py",
         "from pkg.ctx import Command, Group\n\n\ndef test_process():\n"
         "    Command().process()\n\n\ndef test_run():\n    Group().run()\n\n\n"
         "def test_plain():\n    Command()\n"}},
       "pkg/ctx.py",
       "Param.process_value",
       {"tests/test_loop.py::test_process", "tests/test_loop.py::test_run"}},
      {"loop variables over an annotated list do not reach an unrelated class",
       {kContext},
       {{"tests/test_loop.py",
         "from pkg.ctx import Command, Group\n\n\ndef test_process():\n"
         "    Command().process()\n\n\ndef test_run():\n    Group().run()\n"}},
       "pkg/ctx.py",
       "Other.process_value",
       {}},
      {"a fixture parameter has the type the fixture returns",
       {kContext},
       {{"tests/conftest.py",
         "import pytest\nfrom pkg.ctx import Command\n\n\n@pytest.fixture(scope='function')\n"
         "def runner(request):\n    return Command()\n"},
        {"tests/test_fixture.py",
         "def test_runner(runner):\n    runner.main()\n\n\ndef test_plain():\n    assert True\n"}},
       "pkg/ctx.py",
       "Context.lookup_value",
       {"tests/test_fixture.py::test_runner"}},
      {"an autouse fixture runs for every test in its scope, not beside it",
       {kContext},
       {{"tests/unit/conftest.py",
         "import pytest\nfrom pkg import ctx\n\n\n@pytest.fixture(autouse=True)\n"
         "def built():\n    return ctx.build()\n\n\n@pytest.fixture\ndef unused():\n"
         "    return ctx.build_cast()\n"},
        {"tests/unit/test_a.py",
         "def test_a():\n    assert True\n\n\nclass TestB:\n    def test_b(self):\n"
         "        assert True\n"},
        {"tests/test_c.py", "def test_c():\n    assert True\n"}},
       "pkg/ctx.py",
       "Param.__init__",
       {"tests/unit/test_a.py::test_a", "tests/unit/test_a.py::TestB::test_b"}},
      {"a class passed on from where a function binds it is constructed there",
       {{"pkg/factory.py",
         "class Made:\n    def __init__(self):\n        self.x = 1\n\n\n"
         "def make(cls):\n    return cls()\n\n\n"
         "def make_made():\n    kind = Made\n    return make(kind)\n\n\n"
         "def make_none():\n    return make(None)\n"}},
       {{"tests/test_factory.py",
         "from pkg import factory\n\n\ndef test_made():\n    factory.make_made()\n\n\n"
         "def test_none():\n    factory.make_none()\n"}},
       "pkg/factory.py",
       "Made.__init__",
       {"tests/test_factory.py::test_made"}},
      {"a loop over an instance runs its class's __iter__",
       {{"pkg/bag.py",
         "class Bag:\n    def __iter__(self):\n        return iter([])\n\n\n"
         "def count(bag: Bag):\n    return sum(1 for _ in bag)\n\n\n"
         "def listed():\n    for item in [Bag()]:\n        pass\n"}},
       {{"tests/test_bag.py",
         "from pkg.bag import count, listed\n\n\ndef test_count():\n    count(None)\n\n\n"
         "def test_listed():\n    listed()\n"}},
       "pkg/bag.py",
       "Bag.__iter__",
       {"tests/test_bag.py::test_count"}},
      {"a decorated function runs its decorator's wrapper",
       {{"pkg/deco.py",
         "import functools\n\n\ndef pass_state(f):\n    def wrapper(*args):\n"
         "        return f(1, *args)\n\n    return functools.update_wrapper(wrapper, f)\n"}},
       {{"tests/test_deco.py",
         "from pkg import deco\n\n\ndef test_wrapped():\n    @deco.pass_state\n"
         "    def callback(state):\n        return state\n\n    assert callback()\n\n\n"
         "def test_plain():\n    def callback(state):\n        return state\n\n"
         "    assert callback(1)\n"}},
       "pkg/deco.py",
       "pass_state",
       {"tests/test_deco.py::test_wrapped"}},
      {"a function delegating to a same-named method of a known class",
       {{"pkg/pool.py",
         "class Pool:\n    def flush_all(self):\n        return 1\n\n\n"
         "def flush_all(pool: Pool):\n    return pool.flush_all()\n"}},
       {{"tests/test_pool.py",
         "from pkg import pool\n\n\ndef test_flush():\n    pool.flush_all(None)\n\n\n"
         "def test_plain():\n    assert pool\n"}},
       "pkg/pool.py",
       "Pool.flush_all",
       {"tests/test_pool.py::test_flush"}},
      {"an autouse fixture method runs for the tests of its class",
       {kContext},
       {{"tests/test_a.py",
         "import pytest\nfrom pkg import ctx\n\n\nclass TestA:\n"
         "    @pytest.fixture(autouse=True)\n    def built(self):\n        ctx.build()\n\n"
         "    def test_a(self):\n        assert True\n\n\ndef test_b():\n    assert True\n"}},
       "pkg/ctx.py",
       "Param.__init__",
       {"tests/test_a.py::TestA::test_a"}},
  };
  // Special methods are never reached by name alone.
  const auto items = std::find_if(cases.begin(), cases.end(), [](const EdgeCase& test_case) {
    // Picks out the items case so that its code can be reused for a special method.
    return test_case.path == "pkg/items.py";
  });
  // handle calls len(obj) and obj.__len__() on a parameter of unknown class. Neither may select
  // test_handle for Item.__len__, although process_item in the same function does.
  const Reached special = reach(items->code, items->tests, "pkg/items.py", {"Item.__len__"});
  EXPECT_TRUE(special.selection.node_ids.empty());
  // Each case runs alone, with one changed symbol and no base code, file changes or
  // collected-files filter.
  for (const EdgeCase& test_case : cases) {
    const Reached run = reach(test_case.code, test_case.tests, test_case.path, {test_case.changed});
    EXPECT_EQ(run.selection.node_ids, test_case.selected) << test_case.name;
    // widened stays 0: every selection in these cases comes from edges, none from widening.
    EXPECT_EQ(run.selection.widened, 0u) << test_case.name;
  }
}

// Code that runs without a call expression: a property's accessors through reads, writes and
// deletes, and the special methods of operators, statements and builtins, each for a receiver
// whose class the code shows (a local, an attribute set in __init__), not for another class
// with the same names.
TEST(TestReach, PropertiesAndSpecialMethodsRunWithoutACall) {
  // Store defines a property with a setter and a deleter, subscripts, len, iteration, containment,
  // repr, equality and addition. Other repeats only size and __getitem__. Holder reaches a Store
  // through an attribute set in __init__.
  const Files code = {{"pkg/store.py",
                       "class Store:\n"
                       "    def __init__(self):\n"
                       "        self._data = {}\n\n"
                       "    @property\n"
                       "    def size(self):\n"
                       "        return 0\n\n"
                       "    @size.setter\n"
                       "    def size(self, value):\n"
                       "        self._limit = value\n\n"
                       "    @size.deleter\n"
                       "    def size(self):\n"
                       "        self._limit = None\n\n"
                       "    def grown(self):\n"
                       "        return self.size + 1\n\n"
                       "    def __getitem__(self, key):\n"
                       "        return self._data[key]\n\n"
                       "    def __setitem__(self, key, value):\n"
                       "        self._data[key] = value\n\n"
                       "    def __delitem__(self, key):\n"
                       "        del self._data[key]\n\n"
                       "    def __len__(self):\n"
                       "        return len(self._data)\n\n"
                       "    def __iter__(self):\n"
                       "        return iter(self._data)\n\n"
                       "    def __contains__(self, key):\n"
                       "        return key in self._data\n\n"
                       "    def __repr__(self):\n"
                       "        return 'Store'\n\n"
                       "    def __eq__(self, other):\n"
                       "        return self is other\n\n"
                       "    def __add__(self, other):\n"
                       "        return self\n\n\n"
                       "class Other:\n"
                       "    @property\n"
                       "    def size(self):\n"
                       "        return 0\n\n"
                       "    def __getitem__(self, key):\n"
                       "        return key\n\n\n"
                       "class Holder:\n"
                       "    def __init__(self):\n"
                       "        self.store = Store()\n\n"
                       "    def put(self, key):\n"
                       "        self.store[key] = 1\n"}};
  // Most tests reach Store through syntax rather than a call of the member: attribute reads,
  // writes and deletes, subscripts, len, in, iteration, f-strings, operators and truth tests.
  const Files tests = {
      {"tests/test_store.py",
       "from pkg.store import Holder, Other, Store\n\n\n"
       "def test_read():\n    store = Store()\n    assert store.size == 0\n\n\n"
       "def test_write():\n    store = Store()\n    store.size = 3\n\n\n"
       "def test_delete():\n    store = Store()\n    del store.size\n\n\n"
       "def test_grown():\n    assert Store().grown()\n\n\n"
       "def test_other():\n    other = Other()\n"
       "    assert other.size == 0 and other['k'] == 'k'\n\n\n"
       "def peek(thing):\n    return thing.size\n\n\n"
       "def test_peek():\n    assert peek(None) == 0\n\n\n"
       "def test_subscripts():\n    store = Store()\n    store['k'] = 1\n"
       "    assert store['k'] == 1\n    del store['k']\n\n\n"
       "def test_holder():\n    Holder().put('k')\n\n\n"
       "def test_protocols():\n    store = Store()\n    assert len(store) == 0\n"
       "    assert 'k' not in store\n    assert [k for k in store] == []\n\n\n"
       "def test_text():\n    store = Store()\n    assert f'{store}' == 'Store'\n\n\n"
       "def test_operators():\n    store = Store()\n"
       "    assert store == store + store\n    if store:\n        pass\n\n\n"
       "def test_inherited():\n    assert Store().get('k') is None\n"
       "    assert 'k' in Other()\n"}};
  // Turns bare test names into node ids of tests/test_store.py.
  const auto ids = [](std::vector<std::string> names) {
    for (std::string& name : names)
      name = "tests/test_store.py::" + name;
    return names;
  };
  // Each changed member lists the tests it must select, in file order. peek takes an unannotated
  // parameter, so thing.size is a read by name, and test_peek reaches both Store.size and
  // Other.size. test_other's receiver is known to be Other, so it reaches only Other's members.
  const struct {
    const char* changed;
    std::vector<std::string> selected;
  } cases[] = {
      // A property by its name, through self, and through a receiver of unknown class.
      {"Store.size", ids({"test_read", "test_write", "test_delete", "test_grown", "test_peek"})},
      {"Other.size", ids({"test_other", "test_peek"})},
      // A mapping method the class inherits from outside the project runs its __getitem__, as
      // does `in` for a class without __contains__.
      {"Store.__getitem__", ids({"test_subscripts", "test_inherited"})},
      {"Other.__getitem__", ids({"test_other", "test_inherited"})},
      {"Store.__setitem__", ids({"test_subscripts", "test_holder"})},
      {"Store.__delitem__", ids({"test_subscripts"})},
      // len(), and truth through __len__ when the class defines no __bool__.
      {"Store.__len__", ids({"test_protocols", "test_operators"})},
      {"Store.__contains__", ids({"test_protocols"})},
      {"Store.__iter__", ids({"test_protocols"})},
      // An f-string's str() falls back to __repr__.
      {"Store.__repr__", ids({"test_text"})},
      {"Store.__eq__", ids({"test_operators"})},
      {"Store.__add__", ids({"test_operators"})},
  };
  // Each member is changed alone, against the same code and tests.
  for (const auto& test_case : cases) {
    const Reached run = reach(code, tests, "pkg/store.py", {test_case.changed});
    // The changed name labels a failure.
    EXPECT_EQ(run.selection.node_ids, test_case.selected) << test_case.changed;
  }
}

// A chained test names the caller of the changed symbol on its chain; a direct one is counted
// and not listed again.
TEST(TestReach, ChainedTestsNameTheFirstCallerAfterTheDirectOnes) {
  // Two changes: helper as changes[0] and Base.run as changes[1]. test_helper calls helper
  // directly, and test_entry reaches it through entry.
  const Reached run = reach({kCore},
                            {{"tests/test_a.py",
                              "from pkg.core import entry, helper\n\n\ndef test_entry():\n"
                              "    assert entry()\n\n\ndef test_helper():\n    assert helper()\n"}},
                            "pkg/core.py", {"helper", "Base.run"});
  // The ASSERT stops the test before the dereference on the next line if the analysis left no
  // chained tests.
  ASSERT_TRUE(run.changes[0].chained_tests);
  const ChainedTests& helper = *run.changes[0].chained_tests;
  // test_helper calls helper itself and is counted as direct; it does not appear among the
  // transitive tests.
  EXPECT_EQ(helper.direct, 1u);
  ASSERT_EQ(helper.transitive.size(), 1u);
  EXPECT_EQ(helper.test(helper.transitive[0]).qualified_name, "test_entry");
  // The first caller on test_entry's chain is entry, given with its path.
  EXPECT_EQ(helper.via(helper.transitive[0]).qualified_name, "entry");
  EXPECT_EQ(helper.via(helper.transitive[0]).path, "pkg/core.py");
  // A test that names the changed fixture is its own first caller.
  const Reached fixture = reach({kCore},
                                {{"tests/conftest.py",
                                  "import pytest\n\n\n@pytest.fixture\ndef ready():\n"
                                  "    return True\n"},
                                 {"tests/test_c.py", "def test_ready(ready):\n    assert ready\n"}},
                                "tests/conftest.py", {"ready"});
  const ChainedTests& ready = *fixture.changes[0].chained_tests;
  ASSERT_EQ(ready.transitive.size(), 1u);
  // The changed fixture ready is a parameter of test_ready, so no symbol stands between them and
  // the test is its own via.
  EXPECT_EQ(ready.via(ready.transitive[0]).qualified_name, "test_ready");
  EXPECT_EQ(ready.via(ready.transitive[0]).path, "tests/test_c.py");

  // No test calls Base.run directly. Both reach it through helper, which is its first caller on
  // both chains.
  const ChainedTests& run_method = *run.changes[1].chained_tests;
  EXPECT_EQ(run_method.direct, 0u);
  ASSERT_EQ(run_method.transitive.size(), 2u);
  for (const ChainedTest& test : run_method.transitive)
    EXPECT_EQ(run_method.via(test).qualified_name, "helper")
        << run_method.test(test).qualified_name;
  // The selection joins both changes, and test_entry appears once although both changes reach it.
  EXPECT_EQ(run.selection.node_ids, (std::vector<std::string>{"tests/test_a.py::test_entry",
                                                              "tests/test_a.py::test_helper"}));
  // total counts the tests found, here the two in tests/test_a.py.
  EXPECT_EQ(run.selection.total, 2u);
}

// A chain names the caller that the code names first, whether the class of its receiver is
// known or only the method's name is; every method of that name keeps those callers.
TEST(TestReach, TheFirstCallerFollowsTheOrderOfTheCode) {
  // Two classes share run_job.
  const std::string classes =
      "class Job:\n    def run_job(self):\n        return 1\n\n\n"
      "class Other:\n    def run_job(self):\n        return 2\n\n\n";
  // by_name calls run_job on an unannotated parameter, so only the method name is known.
  const std::string by_name = "def by_name(job):\n    return job.run_job()\n\n\n";
  // by_class calls run_job on a Job it constructs, so the class is known.
  const std::string by_class = "def by_class():\n    return Job().run_job()\n\n\n";
  const Files tests = {{"tests/test_jobs.py",
                        "from pkg.jobs import by_class, by_name\n\n\n"
                        "def test_both():\n    assert by_name(None) and by_class()\n"}};
  struct Order {
    std::string code;
    std::string job_via;
  };
  // The same functions are defined in both orders. Job.run_job's first caller follows the order of
  // definition: by_name first in one run, by_class first in the other.
  for (const Order& order : {Order{classes + by_name + by_class, "by_name"},
                             Order{classes + by_class + by_name, "by_class"}}) {
    // Both run_job methods change at once: changes[0] is Job.run_job and changes[1] is
    // Other.run_job.
    const Reached run = reach({{"pkg/jobs.py", order.code}}, tests, "pkg/jobs.py",
                              {"Job.run_job", "Other.run_job"});
    const ChainedTests& job = *run.changes[0].chained_tests;
    // Only test_both reaches run_job, through both functions, so each change has exactly one
    // transitive test.
    ASSERT_EQ(job.transitive.size(), 1u) << order.job_via;
    EXPECT_EQ(job.via(job.transitive[0]).qualified_name, order.job_via);
    // Other.run_job is reachable only through the name call in by_name, so by_name is its first
    // caller in both orders.
    const ChainedTests& other = *run.changes[1].chained_tests;
    ASSERT_EQ(other.transitive.size(), 1u) << order.job_via;
    EXPECT_EQ(other.test(other.transitive[0]).qualified_name, "test_both");
    EXPECT_EQ(other.via(other.transitive[0]).qualified_name, "by_name");
  }
}

// The chained tests and the selection as text, to compare runs.
std::string describe(const Reached& run) {
  // Each change adds its name and a colon, then its direct count and one test<via entry per
  // transitive test, then a line break. A change without chained tests adds only its name and
  // colon, with no line break. After the changes come the node ids, the widening reasons and
  // widened/total.
  std::string out;
  for (const SymbolChange& change : run.changes) {
    out += change.qualified_name.str() + ":";
    if (!change.chained_tests) continue;
    const ChainedTests& chained = *change.chained_tests;
    out += " direct " + std::to_string(chained.direct);
    for (const ChainedTest& entry : chained.transitive)
      out += " " + chained.test(entry).qualified_name + "<" + chained.via(entry).qualified_name;
    out += "\n";
  }
  for (const std::string& id : run.selection.node_ids)
    out += id + "\n";
  for (const std::string& reason : run.selection.widening)
    out += reason + "\n";
  return out + std::to_string(run.selection.widened) + "/" + std::to_string(run.selection.total);
}

// However the independent parts run (in turn, the last first, or each on its own thread at
// once), the chains, their first callers and the selection come out the same.
TEST(TestReach, TheOutcomeDoesNotDependOnHowThePartsRun) {
  // Runs the tasks from last to first on the calling thread.
  const RunTasks last_first = [](std::vector<std::function<void()>>& tasks) {
    for (auto task = tasks.rbegin(); task != tasks.rend(); ++task)
      (*task)();
  };
  // Starts one thread per task, all of them at once.
  const RunTasks threads = [](std::vector<std::function<void()>>& tasks) {
    // One slot per task, so each thread writes only its own slot. An exception leaving a thread's
    // function would call std::terminate, so it is caught and kept here instead.
    std::vector<std::exception_ptr> failures(tasks.size());
    std::vector<std::thread> running;
    for (std::size_t i = 0; i < tasks.size(); ++i)
      running.emplace_back([&, i] {
        try {
          tasks[i]();
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    // All threads join before any failure is rethrown. Destroying a joinable std::thread would
    // call std::terminate.
    for (std::thread& thread : running)
      thread.join();
    // The failure of the lowest task index is rethrown, and the others are dropped.
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
  };
  // Calls of a method name on receivers of unknown class in the code and in the tests, so that
  // both parts of the references add to the same group of callers.
  const Files code = {kCore,
                      {"pkg/jobs.py",
                       "from pkg.core import entry\n\n\nclass Job:\n    def run_job(self):\n       "
                       " return entry()\n"
                       "\n\nclass Other:\n    def run_job(self):\n        return 2\n\n\n"
                       "def by_name(job):\n    return job.run_job()\n\n\ndef by_class():\n"
                       "    return Job().run_job()\n"}};
  // test_by_name and test_unknown take the job fixture, which returns None, and test_unknown calls
  // run_job on it directly. So code and tests both add callers of run_job by name. TestJobs
  // reaches by_class through setup_method.
  const Files tests = {
      {"tests/conftest.py", "import pytest\n\n\n@pytest.fixture\ndef job():\n    return None\n"},
      {"tests/test_jobs.py",
       "from pkg.jobs import by_class, by_name\n\n\n"
       "def test_by_name(job):\n    assert by_name(job)\n\n\n"
       "def test_unknown(job):\n    assert job.run_job()\n\n\n"
       "class TestJobs:\n    def setup_method(self):\n        self.ready = by_class()\n\n"
       "    def test_ready(self):\n        assert self.ready\n"},
      {"tests/test_core.py",
       "from pkg.core import Child, helper\n\n\ndef test_helper():\n    assert helper()\n\n\n"
       "def test_child():\n    assert Child().run()\n"}};
  // Five names from pkg/core.py whose chains overlap. entry is also called from Job.run_job in
  // pkg/jobs.py.
  const std::vector<std::string> changed = {"helper", "Base.run", "Child.step", "Other.step",
                                            "entry"};
  // The in-turn run is the reference that the other two runners must reproduce exactly.
  const std::string in_turn = describe(reach(code, tests, "pkg/core.py", changed));
  // Checks that the by-name group takes part: test_unknown reaches entry only through
  // job.run_job() on a fixture value, so it must appear as a transitive test of some change.
  EXPECT_NE(in_turn.find("test_unknown<"), std::string::npos) << in_turn;
  // Reversing the order of the tasks must not change any first caller or the selection.
  EXPECT_EQ(describe(reach(code, tests, "pkg/core.py", changed, {}, {}, nullptr, last_first)),
            in_turn);
  // Running every task on its own thread at once must give the same text too.
  EXPECT_EQ(describe(reach(code, tests, "pkg/core.py", changed, {}, {}, nullptr, threads)),
            in_turn);
}

// A cycle of calls ends, and a recursive function still reaches its tests.
TEST(TestReach, CyclesEnd) {
  // ping and pong call each other. pong is the change, ping its caller, and test_ping calls ping,
  // so the walk must stop at ping rather than loop back through pong.
  const Reached run =
      reach({{"pkg/loop.py",
              "def ping(n):\n    return pong(n - 1)\n\n\ndef pong(n):\n"
              "    return ping(n) if n else 0\n"}},
            {{"tests/test_loop.py",
              "from pkg.loop import ping\n\n\ndef test_ping():\n    assert ping(3) == 0\n"}},
            "pkg/loop.py", {"pong"});
  EXPECT_EQ(run.selection.node_ids, std::vector<std::string>{"tests/test_loop.py::test_ping"});
}

// base_code builds the base snapshot and code the head. reasons are the widening texts expected in
// order, and selected must equal the widened tests.
struct WideningCase {
  const char* name;
  Files base_code;
  Files code;
  std::vector<FileChange> file_changes;
  std::vector<std::string> selected;
  std::vector<std::string> reasons;
};

TEST(TestReach, WideningWhereTheGraphCannotBoundTheChange) {
  // Two tests in all, test_value and test_nothing; conftest.py holds only a fixture.
  const Files tests = {
      {"tests/conftest.py", "import pytest\n\n\n@pytest.fixture\ndef ready():\n    return True\n"},
      {"tests/unit/test_settings.py",
       "from pkg import settings\n\n\ndef test_value():\n    assert settings.VALUE\n"},
      {"tests/test_other.py", "def test_nothing():\n    assert True\n"},
  };
  // settings.py runs a call at module level, which no symbol change covers.
  const Files code = {{"pkg/__init__.py", ""},
                      {"pkg/settings.py", "import os\n\nVALUE = os.getenv()\n"}};
  // The module-level case differs from the head only in os.getcwd against os.getenv. Only
  // tests/unit/test_settings.py imports pkg.settings, hence 1 importing module. The data file
  // under tests/unit widens to tests/, the test folder, not to tests/unit.
  const std::vector<WideningCase> cases = {
      {"a changed conftest.py selects everything below its folder",
       code,
       code,
       {{ChangeStatus::modified, "tests/conftest.py", {}}},
       {"tests/test_other.py::test_nothing", "tests/unit/test_settings.py::test_value"},
       {"tests/conftest.py changed: every test below tests/"}},
      {"a data file in a test folder selects everything below the test folder",
       code,
       code,
       {{ChangeStatus::added, "tests/unit/data.json", {}}},
       {"tests/test_other.py::test_nothing", "tests/unit/test_settings.py::test_value"},
       {"tests/unit/data.json changed: every test below tests/"}},
      {"a data file outside test folders selects nothing",
       code,
       code,
       {{ChangeStatus::modified, "docs/index.md", {}}},
       {},
       {}},
      {"a test file changed outside its tests selects its own tests",
       code,
       code,
       {{ChangeStatus::modified, "tests/test_other.py", {}}},
       {"tests/test_other.py::test_nothing"},
       {"tests/test_other.py changed outside its tests: every test in tests/test_other.py"}},
      {"a changed module-level statement selects the importing test modules",
       {{"pkg/__init__.py", ""}, {"pkg/settings.py", "import os\n\nVALUE = os.getcwd()\n"}},
       code,
       {{ChangeStatus::modified, "pkg/settings.py", {}}},
       {"tests/unit/test_settings.py::test_value"},
       {"pkg/settings.py changed at module level: the tests of 1 importing module"}},
  };
  // No changed symbols and an empty path, so the selection can only come from the file changes and
  // the base snapshot.
  for (const WideningCase& test_case : cases) {
    const Reached run =
        reach(test_case.code, tests, "", {}, test_case.base_code, test_case.file_changes);
    EXPECT_EQ(run.selection.node_ids, test_case.selected) << test_case.name;
    // Reasons are compared as whole texts, including the folder or file that bounds the widening.
    EXPECT_EQ(run.selection.widening, test_case.reasons) << test_case.name;
    // Every selected test comes from widening, so widened equals the number selected.
    EXPECT_EQ(run.selection.widened, test_case.selected.size()) << test_case.name;
    // total stays 2, the two tests under tests, whatever is selected.
    EXPECT_EQ(run.selection.total, 2u) << test_case.name;
  }
}

// A fixture outside conftest.py serves its own file: a change to it selects that file's tests,
// also those that do not name it (autouse fixtures).
TEST(TestReach, AChangedFixtureSelectsTheTestsOfItsFile) {
  // db is autouse, so test_query uses it without naming it. test_other.py has no fixture.
  const Files tests = {{"tests/test_db.py",
                        "import pytest\n\n\n@pytest.fixture(autouse=True)\ndef db():\n"
                        "    return 1\n\n\ndef test_query():\n    assert True\n"},
                       {"tests/test_other.py", "def test_nothing():\n    assert True\n"}};
  // The fixture is both the changed symbol and in a modified file.
  const Reached run = reach({{"pkg/__init__.py", ""}}, tests, "tests/test_db.py", {"db"}, {},
                            {{ChangeStatus::modified, "tests/test_db.py", {}}});
  // test_query is selected although it never names db, while tests/test_other.py stays out.
  EXPECT_EQ(run.selection.node_ids, std::vector<std::string>{"tests/test_db.py::test_query"});
  // The reason names the fixture as path::name and the file its tests are widened to.
  EXPECT_EQ(run.selection.widening,
            std::vector<std::string>{"fixture tests/test_db.py::db changed: every test in "
                                     "tests/test_db.py"});
}

// Only the files pytest collects hold tests; a helper module under tests/ still calls.
TEST(TestReach, OnlyCollectedFilesHoldTests) {
  // With the default patterns, typing_a.py, helpers.py and check_b.py are not collected.
  // helpers.py still lies on the chain from entry through run_entry to test_a.
  const Files tests = {
      {"tests/typing/typing_a.py",
       "from pkg.core import entry\n\n\ndef test_typed():\n    assert entry()\n"},
      {"tests/helpers.py",
       "from pkg.core import entry\n\n\ndef run_entry():\n    return entry()\n"},
      {"tests/test_a.py",
       "from tests.helpers import run_entry\n\n\ndef test_a():\n    assert run_entry()\n"},
      {"tests/check_b.py", "from pkg.core import entry\n\n\ndef test_b():\n    assert entry()\n"}};
  const PytestFiles defaults = compile_pytest_files(default_pytest_patterns());
  // helper is reached from entry, then from run_entry in tests/helpers.py, then from test_a.
  // test_typed calls entry but is not selected, because its file is not collected.
  const Reached run = reach({kCore}, tests, "pkg/core.py", {"helper"}, {}, {}, &defaults);
  EXPECT_EQ(run.selection.node_ids, std::vector<std::string>{"tests/test_a.py::test_a"});
  // total counts only the one test in collected files.
  EXPECT_EQ(run.selection.total, 1u);
  // With check_*.py alone, only check_b.py holds tests. test_b is selected and test_a is not,
  // although its chain still exists.
  const PytestFiles checks = compile_pytest_files({"check_*.py"});
  EXPECT_EQ(reach({kCore}, tests, "pkg/core.py", {"helper"}, {}, {}, &checks).selection.node_ids,
            std::vector<std::string>{"tests/check_b.py::test_b"});
}

}  // namespace
}  // namespace velquorin
