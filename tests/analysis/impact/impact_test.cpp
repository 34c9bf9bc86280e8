// Callers and tests impact: module names, resolution of references to changed symbols, the
// enclosing caller, and agreement of the indexed analysis with reference-by-reference matching.
#include "analysis/impact.hpp"

#include <gtest/gtest.h>

#include <random>

namespace velquorin {
namespace {

// Sets only path, name, kind and span; every other field keeps its default.
PythonSymbol symbol(std::string path, std::string qualified_name, SymbolKind kind,
                    std::uint64_t start_line, std::uint64_t end_line) {
  PythonSymbol s;
  s.path = std::move(path);
  s.qualified_name = std::move(qualified_name);
  s.kind = kind;
  s.start_line = start_line;
  s.end_line = end_line;
  return s;
}

PythonSymbol function(std::string path, std::string name, std::uint64_t start, std::uint64_t end) {
  return symbol(std::move(path), std::move(name), SymbolKind::function, start, end);
}

// The bound name goes in name and the module goes in both receiver and target_module; target_name
// stays unset, unlike a from-import.
Reference import_ref(std::string path, std::uint64_t line, std::string module, std::string bound) {
  Reference r;
  r.path = std::move(path);
  r.name = std::move(bound);
  r.receiver = module;
  r.target_module = module;
  r.line = line;
  r.kind = ReferenceKind::import;
  return r;
}

// Both name and target_name hold the imported name, and the module fills receiver and
// target_module.
Reference from_import(std::string path, std::uint64_t line, std::string module, std::string name) {
  Reference r;
  r.path = std::move(path);
  r.name = name;
  r.receiver = module;
  r.target_name = name;
  r.target_module = module;
  r.line = line;
  r.kind = ReferenceKind::from_import;
  return r;
}

// A plain call; bound by a from-import when `module` is given.
Reference call(std::string path, std::uint64_t line, std::string name,
               std::optional<std::string> module = std::nullopt) {
  Reference r;
  r.path = std::move(path);
  r.name = name;
  r.target_name = name;
  r.target_module = module;
  // unresolved is set exactly when no module is given, so a module-bound call is always resolved.
  r.unresolved = !module;
  r.line = line;
  r.kind = ReferenceKind::call;
  return r;
}

// receiver.name(); bound when `module` is the module an import bound to the receiver.
Reference attribute_call(std::string path, std::uint64_t line, std::string receiver,
                         std::string name, std::optional<std::string> module = std::nullopt) {
  Reference r;
  r.path = std::move(path);
  r.name = name;
  r.receiver = receiver;
  r.target_name = name;
  r.target_module = module;
  r.unresolved = !module;
  r.line = line;
  r.kind = ReferenceKind::attribute_call;
  return r;
}

// At least one side must be present, since the name fields are read from after, or else from
// before.
SymbolChange change_of(std::optional<PythonSymbol> before, std::optional<PythonSymbol> after) {
  SymbolChange c;
  const PythonSymbol& s = after ? *after : *before;
  c.path = s.path;
  c.qualified_name = s.qualified_name;
  c.symbol_kind = s.kind;
  // The kind follows which sides exist: no before gives added, no after gives deleted, and both
  // give body_changed.
  c.kinds = {!before ? ChangeKind::added : !after ? ChangeKind::deleted : ChangeKind::body_changed};
  c.before = std::move(before);
  c.after = std::move(after);
  return c;
}

// Hit shorthand for comparisons.
ReferenceHit hit(std::string path, std::optional<std::string> caller, std::uint64_t line,
                 ReferenceKind kind, bool in_changed_file = false) {
  // The aggregate puts in_changed_file before kind, the reverse of the parameter order.
  return ReferenceHit{std::move(path), std::move(caller), line, in_changed_file, kind};
}

// One snapshot plus a change; runs the plain and the indexed analysis and checks they agree.
struct Snapshot {
  std::vector<PythonSymbol> symbols;
  ReferenceIndex references;
  std::vector<FileChange> file_changes;

  // Runs collect_impact directly and analyze_tests on a one-element vector with the same inputs,
  // checks that the test impact equals the direct result, and returns the direct result; so every
  // Impact test also checks analyze_tests.
  ReferenceImpact impact_of(const SymbolChange& change) const {
    // Built without source roots, so module names come from full paths.
    const ModuleIndex index = build_module_index(symbols);
    const ReferenceImpact plain =
        collect_impact(change, references, symbols, index, collect_changed_paths(file_changes));
    std::vector<SymbolChange> changes{change};
    analyze_tests(changes, references, symbols, index, file_changes);
    EXPECT_EQ(changes[0].test_impact.hits, plain.hits);
    EXPECT_EQ(changes[0].test_impact.reference_count, plain.reference_count);
    EXPECT_EQ(changes[0].test_impact.unchanged_referencing_files,
              plain.unchanged_referencing_files);
    return plain;
  }
};

TEST(ModuleName, Table) {
  // The rows show module_name dropping only the last extension (mod.tar.gz keeps tar), joining
  // path components with dots, dropping a final __init__.py but not an __init__ directory,
  // ignoring the empty component of a doubled slash, and keeping a leading-dot name whole, so .env
  // gives pkg..env.
  const std::pair<const char*, const char*> cases[] = {
      {"pkg/mod.py", "pkg.mod"},
      {"pkg/__init__.py", "pkg"},
      {"pkg/sub/__init__.py", "pkg.sub"},
      {"pkg/mod.tar.gz", "pkg.mod.tar"},
      {"__init__.py", ""},
      {"src/pkg/mod.py", "src.pkg.mod"},
      {"a.b.py", "a.b"},
      {"pkg/.env", "pkg..env"},
      {".env/mod.py", ".env.mod"},
      {"pkg//mod.py", "pkg.mod"},
      {"pkg/\xff/mod.py", "pkg.mod"},
      {"pkg/__init__/x.py", "pkg.__init__.x"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(module_name(path), expected) << path;
}

// Below the longest source root that holds the file; files outside every root, and a file
// named like a root, keep their full names.
TEST(ModuleName, BelowSourceRoots) {
  const SourceRoots roots({"src", "lib/", "src/vendor", ""});
  // src/vendor beats src as the longer matching root, so six.py becomes six. Roots match whole
  // components, so src/vendorized falls under src only and srcs/mod.py under no root. The trailing
  // slash in lib/ does not stop it matching, and src/__init__.py maps to an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"src/flask/app.py", "flask.app"},
      {"src/flask/__init__.py", "flask"},
      {"src//flask/app.py", "flask.app"},
      {"src/vendor/six.py", "six"},
      {"src/vendorized/six.py", "vendorized.six"},
      {"lib/tool.py", "tool"},
      {"src.py", "src"},
      {"src", "src"},
      {"tests/test_app.py", "tests.test_app"},
      {"srcs/mod.py", "srcs.mod"},
      {"src/__init__.py", ""},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(module_name(path, roots), expected) << path;
  // An empty root list keeps the src prefix.
  EXPECT_EQ(module_name("src/flask/app.py", {}), "src.flask.app");
}

TEST(ModuleIndex, KeysModulesBelowSourceRoots) {
  const ModuleIndex index = build_module_index(
      {function("src/pkg/util.py", "slug", 1, 2), function("tools/run.py", "go", 1, 2)},
      SourceRoots({"src"}));
  // src/pkg/util.py is keyed as pkg.util below the root, while tools/run.py lies outside every
  // root and keeps tools.run.
  const ModuleIndex expected{{"pkg.util", {"slug"}}, {"tools.run", {"go"}}};
  EXPECT_EQ(index, expected);
}

TEST(ModuleIndex, HoldsTopLevelNamesPerModule) {
  const ModuleIndex index = build_module_index({
      symbol("pkg/svc.py", "Service", SymbolKind::class_, 1, 9),
      symbol("pkg/svc.py", "Service.stop", SymbolKind::method, 3, 4),
      function("pkg/svc.py", "helper", 11, 12),
      function("pkg/__init__.py", "setup", 1, 2),
  });
  // Service.stop adds no entry beside Service, and __init__.py is keyed under its package name,
  // pkg.
  const ModuleIndex expected{{"pkg", {"setup"}}, {"pkg.svc", {"Service", "helper"}}};
  EXPECT_EQ(index, expected);
}

TEST(Impact, FromImportAndCallWithCaller) {
  const PythonSymbol slugify = function("pkg/util.py", "slugify", 1, 3);
  Snapshot snap;
  snap.symbols = {slugify, function("app/views.py", "show", 4, 8)};
  snap.references = {from_import("app/views.py", 1, "pkg.util", "slugify"),
                     call("app/views.py", 6, "slugify", "pkg.util"),
                     import_ref("app/views.py", 2, "pkg.util", "util"),
                     attribute_call("app/views.py", 7, "util", "slugify", "pkg.util"),
                     import_ref("app/other.py", 1, "pkg.util", "util")};
  const ReferenceImpact impact = snap.impact_of(change_of(slugify, slugify));
  const std::vector<ReferenceHit> expected{
      hit("app/views.py", std::nullopt, 1, ReferenceKind::from_import),
      hit("app/views.py", "show", 6, ReferenceKind::call),
      hit("app/views.py", "show", 7, ReferenceKind::attribute_call)};
  EXPECT_EQ(impact.hits, expected);
  EXPECT_EQ(impact.reference_count, 3u);
  // With no file changes every referencing file is unchanged; each file is listed once, even
  // though views.py has three hits.
  EXPECT_EQ(impact.unchanged_referencing_files, std::vector<std::string>{"app/views.py"});
}

TEST(Impact, ResolvedReferenceNeedsModuleAndIndexedName) {
  const PythonSymbol slugify = function("pkg/util.py", "slugify", 1, 3);
  Snapshot snap;
  snap.symbols = {slugify};
  // A resolved reference needs its module to be the symbol's module and its name to be a top-level
  // name of that module in the index.
  snap.references = {from_import("a.py", 1, "other.util", "slugify"),  // wrong module
                     from_import("a.py", 2, "pkg.util", "slug"),       // wrong name
                     call("a.py", 3, "slug", "pkg.util")};
  EXPECT_TRUE(snap.impact_of(change_of(slugify, slugify)).hits.empty());

  // A deleted symbol is gone from the head index, so head imports of it no longer count.
  Snapshot head;
  head.symbols = {function("pkg/util.py", "other", 1, 3)};
  head.references = {from_import("a.py", 1, "pkg.util", "slugify")};
  EXPECT_TRUE(head.impact_of(change_of(slugify, std::nullopt)).hits.empty());
}

TEST(Impact, UnresolvedCallsMatchByNameAnywhere) {
  const PythonSymbol slugify = function("pkg/util.py", "slugify", 1, 3);
  Snapshot snap;
  snap.symbols = {slugify};
  snap.references = {call("b.py", 4, "slugify"), attribute_call("c.py", 2, "text", "slugify"),
                     call("c.py", 3, "slugify_all")};
  // Unresolved references match on the exact name whatever the receiver, so text.slugify counts
  // while slugify_all does not; the added change, which has no before side, is still matched.
  const std::vector<ReferenceHit> expected{
      hit("b.py", std::nullopt, 4, ReferenceKind::call),
      hit("c.py", std::nullopt, 2, ReferenceKind::attribute_call)};
  EXPECT_EQ(snap.impact_of(change_of(std::nullopt, slugify)).hits, expected);
}

TEST(Impact, CommonNameCountsOnlyResolvedReferences) {
  const PythonSymbol run = function("pkg/jobs.py", "run", 1, 3);
  Snapshot snap;
  snap.symbols = {run};
  snap.references = {call("a.py", 1, "run"),
                     attribute_call("a.py", 2, "job", "run"),
                     from_import("b.py", 1, "pkg.jobs", "run"),
                     call("b.py", 2, "run", "pkg.jobs"),
                     import_ref("c.py", 1, "pkg.jobs", "jobs"),
                     attribute_call("c.py", 2, "jobs", "run", "pkg.jobs"),
                     import_ref("d.py", 1, "pkg.jobs", "jobs")};
  // Unlike slugify, the unresolved a.py references to run give no hit here, and neither does the
  // bare module import in d.py; only the b.py and c.py references resolved to pkg.jobs count.
  const std::vector<ReferenceHit> expected{
      hit("b.py", std::nullopt, 1, ReferenceKind::from_import),
      hit("b.py", std::nullopt, 2, ReferenceKind::call),
      hit("c.py", std::nullopt, 2, ReferenceKind::attribute_call)};
  EXPECT_EQ(snap.impact_of(change_of(run, run)).hits, expected);
}

TEST(Impact, MethodReachedFromSameClassOrThroughItsClass) {
  const PythonSymbol stop = symbol("pkg/svc.py", "Service.stop", SymbolKind::method, 5, 7);
  Snapshot snap;
  snap.symbols = {symbol("pkg/svc.py", "Service", SymbolKind::class_, 1, 12),
                  stop,
                  symbol("pkg/svc.py", "Service.start", SymbolKind::method, 8, 12),
                  symbol("pkg/svc.py", "Other", SymbolKind::class_, 14, 20),
                  symbol("pkg/svc.py", "Other.go", SymbolKind::method, 15, 20),
                  function("app/main.py", "shutdown", 3, 6)};
  snap.references = {
      attribute_call("pkg/svc.py", 6, "self", "stop"),   // recursion: caller is the class
      attribute_call("pkg/svc.py", 10, "self", "stop"),  // from Service.start: hit
      attribute_call("pkg/svc.py", 11, "cls", "stop"),   // cls works too
      attribute_call("pkg/svc.py", 16, "self", "stop"),  // from another class
      attribute_call("pkg/svc.py", 22, "self", "stop"),  // module level
      attribute_call("pkg/svc.py", 9, "me", "stop"),     // not self or cls
      call("pkg/svc.py", 9, "stop"),                     // not an attribute call
      from_import("app/main.py", 1, "pkg.svc", "Service"),
      call("app/main.py", 4, "Service", "pkg.svc"),
      attribute_call("app/main.py", 5, "svc", "stop"),
      attribute_call("app/other.py", 10, "self", "stop"),  // other file
  };
  const std::vector<ReferenceHit> expected{
      hit("pkg/svc.py", "Service.start", 10, ReferenceKind::attribute_call),
      hit("pkg/svc.py", "Service.start", 11, ReferenceKind::attribute_call),
      hit("app/main.py", std::nullopt, 1, ReferenceKind::from_import),
      hit("app/main.py", "shutdown", 4, ReferenceKind::call)};
  EXPECT_EQ(snap.impact_of(change_of(stop, stop)).hits, expected);
}

TEST(Impact, CallerIsInnermostEnclosingSymbolButNeverTheNamedOne) {
  const PythonSymbol f = function("pkg/a.py", "f", 1, 4);
  Snapshot snap;
  snap.symbols = {
      f,
      function("pkg/a.py", "outer", 6, 15),  // holds a nested function, which is no symbol
      symbol("pkg/b.py", "K", SymbolKind::class_, 1, 20),
      symbol("pkg/b.py", "K.f", SymbolKind::method, 2, 6),
      symbol("pkg/b.py", "K.g", SymbolKind::method, 8, 12),
      // Listed before the wider class: the smaller span still wins.
      symbol("pkg/c.py", "L.m", SymbolKind::method, 3, 5),
      symbol("pkg/c.py", "L", SymbolKind::class_, 1, 9),
      // Equal spans: the earlier one stays.
      function("pkg/d.py", "first", 2, 4),
      function("pkg/d.py", "second", 2, 4),
  };
  snap.references = {
      call("pkg/a.py", 3, "f"),  call("pkg/a.py", 10, "f"), call("pkg/b.py", 4, "f"),
      call("pkg/b.py", 10, "f"), call("pkg/b.py", 14, "f"), call("pkg/c.py", 4, "f"),
      call("pkg/c.py", 7, "f"),  call("pkg/d.py", 3, "f"),  call("pkg/e.py", 3, "f")};
  const std::vector<ReferenceHit> expected{
      hit("pkg/a.py", std::nullopt, 3, ReferenceKind::call),  // recursion at top level
      hit("pkg/a.py", "outer", 10, ReferenceKind::call),
      hit("pkg/b.py", "K", 4, ReferenceKind::call),  // inside K.f: reported as K
      hit("pkg/b.py", "K.g", 10, ReferenceKind::call),
      hit("pkg/b.py", "K", 14, ReferenceKind::call),
      hit("pkg/c.py", "L.m", 4, ReferenceKind::call),
      hit("pkg/c.py", "L", 7, ReferenceKind::call),
      hit("pkg/d.py", "first", 3, ReferenceKind::call),
      hit("pkg/e.py", std::nullopt, 3, ReferenceKind::call)};
  EXPECT_EQ(snap.impact_of(change_of(f, f)).hits, expected);
}

TEST(Impact, ChangedFilesAndUnchangedReferencingFiles) {
  const PythonSymbol slugify = function("pkg/util.py", "slugify", 1, 3);
  Snapshot snap;
  snap.symbols = {slugify};
  snap.file_changes = {{ChangeStatus::modified, "pkg/util.py", std::nullopt},
                       {ChangeStatus::renamed, "app/new.py", "app/old.py"},
                       {ChangeStatus::deleted, "README.md", std::nullopt}};
  snap.references = {call("pkg-extra.py", 1, "slugify"), call("pkg/util.py", 5, "slugify"),
                     call("app/old.py", 2, "slugify"),   call("app//new.py", 2, "slugify"),
                     call("pkg/mod.py", 3, "slugify"),   call("pkg-extra.py", 9, "slugify")};
  const ReferenceImpact impact = snap.impact_of(change_of(slugify, slugify));
  std::vector<bool> changed;
  for (const ReferenceHit& h : impact.hits)
    changed.push_back(h.in_changed_file);
  // Hits keep reference order here. pkg/util.py is modified, app/old.py is a rename source and
  // app//new.py matches the rename target by components, so those three are in changed files; the
  // deleted README.md plays no part.
  EXPECT_EQ(changed, (std::vector<bool>{false, true, true, true, false, false}));
  EXPECT_EQ(impact.reference_count, 6u);
  // Unchanged files are deduplicated (pkg-extra.py has two hits) and ordered by components, so
  // pkg/mod.py precedes pkg-extra.py.
  EXPECT_EQ(impact.unchanged_referencing_files,
            (std::vector<std::string>{"pkg/mod.py", "pkg-extra.py"}));
}

TEST(AnalyzeCallers, RenamedFileAndReferenceDelta) {
  // pkg/old.py was renamed to pkg/new.py; the target is the head symbol, so base imports of
  // the old module name do not resolve while base calls by name still do.
  const PythonSymbol before = function("pkg/old.py", "slugify", 1, 3);
  const PythonSymbol after = function("pkg/new.py", "slugify", 1, 3);
  const std::vector<PythonSymbol> before_symbols{before, function("app/a.py", "use", 2, 9)};
  const std::vector<PythonSymbol> after_symbols{after, function("app/a.py", "use", 2, 9)};
  const ReferenceIndex before_refs{from_import("app/a.py", 1, "pkg.old", "slugify"),
                                   call("app/a.py", 2, "slugify", "pkg.old"),
                                   call("app/b.py", 2, "slugify"), call("app/c.py", 2, "slugify"),
                                   call("app/d.py", 2, "slugify")};
  const ReferenceIndex after_refs{from_import("app/a.py", 1, "pkg.new", "slugify")};
  const std::vector<FileChange> file_changes{{ChangeStatus::renamed, "pkg/new.py", "pkg/old.py"},
                                             {ChangeStatus::modified, "app/a.py", std::nullopt}};
  std::vector<SymbolChange> changes{change_of(before, after)};
  analyze_callers(changes, before_refs, build_module_index(before_symbols), before_symbols,
                  after_refs, build_module_index(after_symbols), after_symbols, file_changes);
  // Base count: the pkg.old from-import and call do not resolve against pkg.new, which leaves the
  // three unresolved calls in b.py, c.py and d.py.
  EXPECT_EQ(changes[0].before_impact.reference_count, 3u);
  EXPECT_EQ(changes[0].before_impact.hits[0],
            hit("app/b.py", std::nullopt, 2, ReferenceKind::call));
  EXPECT_EQ(changes[0].before_impact.unchanged_referencing_files,
            (std::vector<std::string>{"app/b.py", "app/c.py", "app/d.py"}));
  // The head from-import of pkg.new resolves, and app/a.py is modified, so the hit is flagged as
  // changed and no unchanged file remains.
  EXPECT_EQ(changes[0].after_impact.hits,
            std::vector<ReferenceHit>{
                hit("app/a.py", std::nullopt, 1, ReferenceKind::from_import, true)});
  EXPECT_TRUE(changes[0].after_impact.unchanged_referencing_files.empty());
  // reference_delta is the head count minus the base count: 1 - 3 = -2.
  EXPECT_EQ(changes[0].reference_delta, -2);
  // analyze_callers leaves the test impact untouched.
  EXPECT_EQ(changes[0].test_impact.reference_count, 0u);
}

TEST(AnalyzeTests, TestReferencesResolveAgainstHeadModules) {
  const PythonSymbol slugify = function("pkg/util.py", "slugify", 1, 3);
  const std::vector<PythonSymbol> after_symbols{slugify};
  const std::vector<PythonSymbol> test_symbols{function("tests/test_util.py", "test_slug", 3, 5)};
  const ReferenceIndex test_refs{from_import("tests/test_util.py", 1, "pkg.util", "slugify"),
                                 call("tests/test_util.py", 4, "slugify", "pkg.util")};
  std::vector<SymbolChange> changes{change_of(slugify, slugify)};
  // Test references resolve against the head module index passed here; analyze_tests does not fill
  // before_impact.
  analyze_tests(changes, test_refs, test_symbols, build_module_index(after_symbols), {});
  const std::vector<ReferenceHit> expected{
      hit("tests/test_util.py", std::nullopt, 1, ReferenceKind::from_import),
      hit("tests/test_util.py", "test_slug", 4, ReferenceKind::call)};
  EXPECT_EQ(changes[0].test_impact.hits, expected);
  EXPECT_EQ(changes[0].before_impact.reference_count, 0u);
}

// With the source root src, tests import src/pkg/util.py as pkg.util; the src. name no longer
// resolves.
TEST(AnalyzeTests, ModulesBelowSourceRoots) {
  const SourceRoots roots({"src"});
  const PythonSymbol slugify = function("src/pkg/util.py", "slugify", 1, 3);
  const std::vector<PythonSymbol> after_symbols{slugify};
  const ReferenceIndex test_refs{from_import("tests/test_util.py", 1, "pkg.util", "slugify"),
                                 from_import("tests/test_util.py", 2, "src.pkg.util", "slugify")};
  std::vector<SymbolChange> changes{change_of(slugify, slugify)};
  // No test symbols are given, so the hit has no caller; the src.pkg.util import finds no module
  // of that name.
  analyze_tests(changes, test_refs, {}, build_module_index(after_symbols, roots), {}, roots);
  EXPECT_EQ(changes[0].test_impact.hits,
            std::vector<ReferenceHit>{
                hit("tests/test_util.py", std::nullopt, 1, ReferenceKind::from_import)});
  // Passing the same references and index as base and head gives one resolved hit on each side.
  analyze_callers(changes, test_refs, build_module_index(after_symbols, roots), after_symbols,
                  test_refs, build_module_index(after_symbols, roots), after_symbols, {}, roots);
  EXPECT_EQ(changes[0].before_impact.reference_count, 1u);
  EXPECT_EQ(changes[0].after_impact.reference_count, 1u);
}

// Every hit of one caller holds the same caller text, and a hit holds its reference's path.
TEST(AnalyzeTests, HitsOfOneCallerShareItsName) {
  const PythonSymbol slugify = function("pkg/util.py", "slugify", 1, 3);
  const std::vector<PythonSymbol> after_symbols{slugify};
  const std::vector<PythonSymbol> test_symbols{function("tests/test_util.py", "test_slug", 3, 9)};
  ReferenceIndex test_refs;
  for (std::uint64_t line = 4; line <= 6; ++line)
    test_refs.push_back(call("tests/test_util.py", line, "slugify", "pkg.util"));
  std::vector<SymbolChange> changes{change_of(slugify, slugify)};
  analyze_tests(changes, test_refs, test_symbols, build_module_index(after_symbols), {});
  const std::vector<ReferenceHit>& hits = changes[0].test_impact.hits;
  ASSERT_EQ(hits.size(), 3u);
  // Hits follow reference order, so ref walks the references alongside them.
  auto ref = test_refs.begin();
  for (const ReferenceHit& h : hits) {
    EXPECT_EQ(*h.caller, "test_slug");
    // same_as is required on top of equal text, against the first hit's caller and against the
    // reference's own path.
    EXPECT_TRUE(h.caller->same_as(*hits[0].caller));
    EXPECT_TRUE(h.path.same_as((ref++)->path));
  }
}

// The indexed analysis must give exactly the hits of matching every reference one by one.
TEST(AnalyzeCallers, AgreesWithReferenceByReferenceMatching) {
  std::mt19937 rng(7);
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // pkg//a.py names the same file as pkg/a.py by components, and pkg/__init__.py gives module pkg,
  // so the random references exercise both cases.
  const std::vector<std::string> paths{"pkg/a.py", "pkg//a.py", "pkg/b.py", "pkg/__init__.py",
                                       "c.py"};
  const std::vector<std::string> modules{"pkg.a", "pkg.b", "pkg", "c", "x"};
  const std::vector<std::string> names{"A", "B", "run", "f", "g", "stop"};
  const std::vector<std::string> receivers{"self", "cls", "obj", "pkg.a"};

  for (int round = 0; round < 40; ++round) {
    std::vector<PythonSymbol> symbols;
    for (int i = 0; i < 30; ++i) {
      const std::string outer = pick(names);
      const int start = number(1, 30);
      const int end = start + number(0, 10);
      // About a third of the symbols are methods named outer.inner; the rest are top-level
      // functions or classes, and their spans may overlap.
      if (number(0, 2) == 0)
        symbols.push_back(
            symbol(pick(paths), outer + "." + pick(names), SymbolKind::method, start, end));
      else
        symbols.push_back(symbol(pick(paths), outer,
                                 number(0, 1) ? SymbolKind::function : SymbolKind::class_, start,
                                 end));
    }
    ReferenceIndex references;
    for (int i = 0; i < 200; ++i) {
      const std::string path = pick(paths);
      const auto line = static_cast<std::uint64_t>(number(1, 42));
      // Six reference shapes: module import, from-import, unresolved and module-bound calls, and
      // unresolved and module-bound attribute calls.
      switch (number(0, 5)) {
        case 0:
          references.push_back(import_ref(path, line, pick(modules), pick(names)));
          break;
        case 1:
          references.push_back(from_import(path, line, pick(modules), pick(names)));
          break;
        case 2:
          references.push_back(call(path, line, pick(names)));
          break;
        case 3:
          references.push_back(call(path, line, pick(names), pick(modules)));
          break;
        case 4:
          references.push_back(attribute_call(path, line, pick(receivers), pick(names)));
          break;
        default:
          references.push_back(
              attribute_call(path, line, pick(receivers), pick(names), pick(modules)));
      }
    }
    const std::vector<FileChange> file_changes{{ChangeStatus::modified, "pkg/a.py", std::nullopt},
                                               {ChangeStatus::renamed, "c.py", "old.py"}};
    std::vector<SymbolChange> changes;
    // Pairs symbols 0-1, 2-3 and so on, giving 15 changes whose sides may differ in path and name;
    // the step of 2 over 30 symbols keeps i + 1 in range.
    for (std::size_t i = 0; i < symbols.size(); i += 2)
      changes.push_back(change_of(symbols[i], symbols[i + 1]));
    const ModuleIndex index = build_module_index(symbols);
    // The base and head inputs are the same, so both impacts must equal the direct result and the
    // delta must be zero.
    analyze_callers(changes, references, index, symbols, references, index, symbols, file_changes);
    const ChangedPaths changed = collect_changed_paths(file_changes);
    std::uint64_t total = 0;
    for (const SymbolChange& c : changes) {
      const ReferenceImpact plain = collect_impact(c, references, symbols, index, changed);
      ASSERT_EQ(c.after_impact.hits, plain.hits) << c.qualified_name;
      ASSERT_EQ(c.after_impact.unchanged_referencing_files, plain.unchanged_referencing_files);
      // The direct result uses the record's head side, and the base impact must equal it too, as
      // in the rename test where the head symbol is the target.
      ASSERT_EQ(c.before_impact.hits, plain.hits);
      ASSERT_EQ(c.reference_delta, 0);
      total += plain.reference_count;
    }
    // A positive total in each round keeps the comparisons from passing on empty hit lists alone.
    EXPECT_GT(total, 0u);
  }
}

}  // namespace
}  // namespace velquorin
