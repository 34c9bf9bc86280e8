// Matching of base and head symbols across renames, change kinds, complexity and record order.
#include "analysis/diff/diff_symbols.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/diff/symbol_builders.hpp"

namespace velquorin {
namespace {

using testing::function;
using testing::param;
using testing::signature;
using Kinds = std::vector<ChangeKind>;

// Takes the old path first; the FileChange aggregate stores status, new path, then old path, so
// the two arguments are swapped into place.
FileChange renamed(std::string old_path, std::string path) {
  return FileChange{ChangeStatus::renamed, std::move(path), std::move(old_path)};
}

// "path:name" of every record, in list order.
std::vector<std::string> keys_of(const std::vector<SymbolChange>& changes) {
  std::vector<std::string> keys;
  for (const SymbolChange& c : changes)
    keys.push_back(c.path + ":" + c.qualified_name);
  return keys;
}

// The same vector serves as base and head, so every key matches with equal fields; a class symbol
// is included so class headers are compared as well.
TEST(DiffSymbols, IdenticalSnapshotsGiveNoChanges) {
  std::vector<PythonSymbol> symbols{function("a.py", "f"), testing::class_symbol("a.py", "C")};
  EXPECT_TRUE(diff_symbols(symbols, symbols, {}).empty());
}

TEST(DiffSymbols, AddedAndDeletedCarryOnlyTheirSide) {
  auto changes = diff_symbols({function("a.py", "old")}, {function("a.py", "new")}, {});
  ASSERT_EQ(changes.size(), 2u);
  // Records sort by path and then by name bytes, so within the one file a.py the added "new" comes
  // before the deleted "old".
  EXPECT_EQ(changes[0].qualified_name, "new");
  EXPECT_EQ(changes[0].kinds, Kinds{ChangeKind::added});
  EXPECT_FALSE(changes[0].before);
  ASSERT_TRUE(changes[0].after);
  EXPECT_EQ(changes[0].after->qualified_name, "new");
  EXPECT_EQ(changes[1].kinds, Kinds{ChangeKind::deleted});
  EXPECT_TRUE(changes[1].before);
  EXPECT_FALSE(changes[1].after);
  // A one-sided record has nothing to compare against, so it carries no complexity, signature
  // diff, signals or reference delta.
  for (const SymbolChange& c : changes) {
    EXPECT_FALSE(c.complexity);
    EXPECT_FALSE(c.signature_diff);
    EXPECT_TRUE(c.signals.empty());
    EXPECT_EQ(c.reference_delta, 0);
  }
}

TEST(DiffSymbols, MoveWithoutGitRenameIsDeletePlusAdd) {
  // With no rename entry a symbol is matched only by path plus name, so the move yields a deletion
  // under pkg/a.py, sorted before an addition under pkg/b.py.
  auto changes = diff_symbols({function("pkg/a.py", "f")}, {function("pkg/b.py", "f")}, {});
  EXPECT_EQ(keys_of(changes), (std::vector<std::string>{"pkg/a.py:f", "pkg/b.py:f"}));
  EXPECT_EQ(changes[0].kinds, Kinds{ChangeKind::deleted});
  EXPECT_EQ(changes[1].kinds, Kinds{ChangeKind::added});
}

TEST(DiffSymbols, RenamedUnchangedFileGivesPathChangedUnderNewPath) {
  auto changes = diff_symbols({function("old/m.py", "f"), function("old/m.py", "g")},
                              {function("new/m.py", "f"), function("new/m.py", "g")},
                              {renamed("old/m.py", "new/m.py")});
  // The rename rekeys base symbols to new/m.py, so each one matches its head twin; records use the
  // head path while before keeps the base path.
  EXPECT_EQ(keys_of(changes), (std::vector<std::string>{"new/m.py:f", "new/m.py:g"}));
  for (const SymbolChange& c : changes) {
    EXPECT_EQ(c.kinds, Kinds{ChangeKind::path_changed});
    EXPECT_EQ(c.before->path, "old/m.py");
    EXPECT_EQ(c.after->path, "new/m.py");
  }
}

TEST(DiffSymbols, RenamedAndEditedKeepsKindOrder) {
  PythonSymbol before = function("a.py", "f", "1111111111111111");
  PythonSymbol after = function("b.py", "f", "2222222222222222");
  after.signature = signature({param("x")});
  after.signature_text = "def f(x):";
  auto changes = diff_symbols({before}, {after}, {renamed("a.py", "b.py")});
  ASSERT_EQ(changes.size(), 1u);
  // Path, body hash and structured signature all differ, and the kinds come in this order: path
  // first, then body, then signature.
  EXPECT_EQ(changes[0].kinds, (Kinds{ChangeKind::path_changed, ChangeKind::body_changed,
                                     ChangeKind::signature_changed}));
  ASSERT_TRUE(changes[0].signature_diff);
  // The diff names parameters present in the head signature but not in the base one; the base f()
  // has none, so only x is listed.
  EXPECT_EQ(changes[0].signature_diff->added_parameters, std::vector<std::string>{"x"});
}

// Both entries rename a.py; the later one, to c.py, replaces the earlier, so the base f lands on
// c.py and matches the head f with only path_changed. Had b.py won, f would show as deleted plus
// added.
TEST(DiffSymbols, LaterRenameOfTheSamePathWins) {
  auto changes = diff_symbols({function("a.py", "f")}, {function("c.py", "f")},
                              {renamed("a.py", "b.py"), renamed("a.py", "c.py")});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kinds, Kinds{ChangeKind::path_changed});
}

TEST(DiffSymbols, RenameMapComparesPathsByComponents) {
  // The rename source pkg//a.py still names pkg/a.py because the empty component is ignored; the
  // modified x.py entry adds no mapping.
  auto changes =
      diff_symbols({function("pkg/a.py", "f")}, {function("pkg/b.py", "f")},
                   {renamed("pkg//a.py", "pkg/b.py"), {ChangeStatus::modified, "x.py", {}}});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kinds, Kinds{ChangeKind::path_changed});
}

TEST(DiffSymbols, KeysMatchByPathComponents) {
  // Key paths also compare by components, so the doubled slash makes no difference and nothing is
  // reported.
  EXPECT_TRUE(diff_symbols({function("pkg/a.py", "f")}, {function("pkg//a.py", "f")}, {}).empty());
}

TEST(DiffSymbols, DeletedSymbolOfRenamedFileIsListedUnderNewPath) {
  // The rename rekeys the base symbol gone to new.py, where the head has no such symbol, so the
  // deletion is reported there; _old.py starts with an underscore, which the path rule treats as
  // internal.
  auto changes = diff_symbols({function("_old.py", "gone")}, {}, {renamed("_old.py", "new.py")});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].path, "new.py");
  EXPECT_EQ(changes[0].kinds, Kinds{ChangeKind::deleted});
  // Visibility looks at the symbol's own (base) path.
  EXPECT_EQ(changes[0].visibility, Visibility::internal);
}

TEST(DiffSymbols, LastDefinitionOfAKeyCounts) {
  // first and second share the key a.py:f and differ only in body hash; head's hash equals
  // second's.
  PythonSymbol first = function("a.py", "f", "1111111111111111");
  PythonSymbol second = function("a.py", "f", "2222222222222222");
  PythonSymbol head = function("a.py", "f", "2222222222222222");
  // The base's second definition matches the head: nothing changed.
  EXPECT_TRUE(
      diff_symbols({first, function("a.py", "g"), second}, {function("a.py", "g"), head}, {})
          .empty());
  // Reversed, the base compares through its first-written body and changes.
  auto changes = diff_symbols({second, first}, {head}, {});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kinds, Kinds{ChangeKind::body_changed});
  // The later base entry, first, replaced second, hence the before side holds first's hash.
  EXPECT_EQ(changes[0].before->body_hash, "1111111111111111");
  // The same holds in the head revision.
  changes = diff_symbols({head}, {head, first}, {});
  ASSERT_EQ(changes.size(), 1u);
  // In the head {head, first}, first is listed last and differs from the base head, so the after
  // side carries its hash.
  EXPECT_EQ(changes[0].after->body_hash, "1111111111111111");
}

TEST(DiffSymbols, SignatureChangedRules) {
  struct Case {
    const char* label;
    PythonSymbol before;
    PythonSymbol after;
    Kinds kinds;
    bool has_diff;
  };
  PythonSymbol plain = function("m.py", "f");
  PythonSymbol respaced = plain;
  respaced.signature_text = "def f(\n):";
  PythonSymbol with_param = plain;
  with_param.signature_text = "def f(a):";
  with_param.signature = signature({param("a")});
  PythonSymbol annotated = plain;
  annotated.signature_text = "def f() -> int:";
  annotated.signature = signature({}, "int");
  PythonSymbol class_a = testing::class_symbol("m.py", "f", "class f:");
  PythonSymbol class_b = testing::class_symbol("m.py", "f", "class f(Base):");
  PythonSymbol class_same_text = testing::class_symbol("m.py", "f", "def f():");

  // The rows show the rule: when both sides have a structured signature, only that is compared and
  // a diff is produced; otherwise the header text is compared and no diff exists. So whitespace in
  // a function's text alone is ignored, and a function turning into a class with the same text
  // reports nothing.
  const Case cases[] = {
      {"header spacing only", plain, respaced, {}, false},
      {"parameter added", plain, with_param, {ChangeKind::signature_changed}, true},
      {"annotation only", plain, annotated, {ChangeKind::signature_changed}, true},
      {"class base added", class_a, class_b, {ChangeKind::signature_changed}, false},
      {"function became class", plain, class_b, {ChangeKind::signature_changed}, false},
      {"class with equal header text", plain, class_same_text, {}, false},
  };
  for (const Case& c : cases) {
    auto changes = diff_symbols({c.before}, {c.after}, {});
    // Rows expecting no kinds must produce no record at all, not a record with an empty kind list.
    if (c.kinds.empty()) {
      EXPECT_TRUE(changes.empty()) << c.label;
      continue;
    }
    ASSERT_EQ(changes.size(), 1u) << c.label;
    EXPECT_EQ(changes[0].kinds, c.kinds) << c.label;
    EXPECT_EQ(changes[0].signature_diff.has_value(), c.has_diff) << c.label;
    // The record's symbol_kind comes from the head side, which the function-to-class row checks.
    EXPECT_EQ(changes[0].symbol_kind, c.after.kind) << c.label;
  }
}

TEST(DiffSymbols, ComplexityOnlyWhenSomeCounterDiffers) {
  PythonSymbol before = function("m.py", "f", "1111111111111111");
  PythonSymbol same_counters = function("m.py", "f", "2222222222222222");
  // The body hashes differ but the builder gives both sides the same metrics, so a body_changed
  // record exists without complexity.
  auto changes = diff_symbols({before}, {same_counters}, {});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].complexity);

  PythonSymbol longer = same_counters;
  longer.metrics.lines += 5;
  changes = diff_symbols({before}, {longer}, {});
  ASSERT_TRUE(changes[0].complexity);
  // lines moved from 2 to 7, and it is the first of the eight counters, so only slot 0 holds 5.
  EXPECT_EQ(changes[0].complexity->delta, (std::array<std::int64_t, 8>{5, 0, 0, 0, 0, 0, 0, 0}));

  PythonSymbol rich = before;
  rich.metrics = {10, 4, 3, 2, 1, 1, 1, 3};
  PythonSymbol poorer = same_counters;
  poorer.metrics = {9, 6, 3, 0, 2, 0, 4, 2};
  // Each delta slot is head minus base: 9-10=-1, 6-4=2, 3-3=0, 0-2=-2, 2-1=1, 0-1=-1, 4-1=3,
  // 2-3=-1.
  changes = diff_symbols({rich}, {poorer}, {});
  ASSERT_TRUE(changes[0].complexity);
  EXPECT_EQ(changes[0].complexity->delta,
            (std::array<std::int64_t, 8>{-1, 2, 0, -2, 1, -1, 3, -1}));
  EXPECT_EQ(changes[0].complexity->before, rich.metrics);
  EXPECT_EQ(changes[0].complexity->after, poorer.metrics);
}

TEST(DiffSymbols, RecordsSortedByPathComponentsThenNameBytes) {
  std::vector<PythonSymbol> after{function("pkg-extra.py", "a"), function("pkg/mod.py", "b"),
                                  function("pkg/mod.py", "alpha"), function("pkg/mod.py", "Zeta")};
  // Everything is added, so the order shown comes only from the sort. pkg/mod.py precedes
  // pkg-extra.py because the first components compare as pkg against pkg-extra.py and the shorter
  // prefix wins, even though '-' sorts below '/' bytewise. Names compare by bytes, so Zeta, with
  // uppercase Z, precedes alpha and b.
  auto changes = diff_symbols({}, after, {});
  EXPECT_EQ(keys_of(changes), (std::vector<std::string>{"pkg/mod.py:Zeta", "pkg/mod.py:alpha",
                                                        "pkg/mod.py:b", "pkg-extra.py:a"}));
}

TEST(DiffSymbols, RecordsOwnTheirSymbols) {
  std::vector<SymbolChange> changes;
  {
    std::vector<PythonSymbol> before{function("m.py", "f", "1111111111111111")};
    std::vector<PythonSymbol> after{function("m.py", "f", "2222222222222222")};
    // The inputs are destroyed at the end of this block, so the reads below only work if each
    // record holds its own copies of the symbols and the path.
    changes = diff_symbols(before, after, {});
  }
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].before->body_hash, "1111111111111111");
  EXPECT_EQ(changes[0].after->body_hash, "2222222222222222");
  EXPECT_EQ(changes[0].path, "m.py");
}

TEST(DiffSymbols, LargeMostlyUnchangedSnapshotsYieldOnlyTheChangedKeys) {
  std::vector<PythonSymbol> before, after;
  // 3000 files of 20 functions give 60000 symbols, and the head starts as a copy of the base.
  for (int file = 0; file < 3000; ++file) {
    for (int i = 0; i < 20; ++i) {
      const std::string path = std::to_string(file).insert(0, "pkg/m").append(".py");
      std::string name = "f";
      name += std::to_string(i);
      before.push_back(function(path, name));
      after.push_back(before.back());
    }
  }
  // Index 123 is file 6 (123/20) and function 3 (123%20), so pkg/m6.py:f3 changes body.
  after[123].body_hash = "ffffffffffffffff";
  // Dropping the last entry removes pkg/m2999.py:f19 from the head, which makes it a deletion.
  after.pop_back();
  auto changes = diff_symbols(before, after, {});
  ASSERT_EQ(changes.size(), 2u);
  // m2999.py sorts before m6.py because '2' is below '6' bytewise.
  EXPECT_EQ(changes[0].path, "pkg/m2999.py");
  EXPECT_EQ(changes[0].kinds, std::vector<ChangeKind>{ChangeKind::deleted});
  EXPECT_EQ(changes[1].path, "pkg/m6.py");
  EXPECT_EQ(changes[1].qualified_name, "f3");
  EXPECT_EQ(changes[1].kinds, std::vector<ChangeKind>{ChangeKind::body_changed});
}

}  // namespace
}  // namespace velquorin
