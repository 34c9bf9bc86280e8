// Changed test files, the stems they name, and the changed source files left without tests.
#include "analysis/test_movement.hpp"

#include <gtest/gtest.h>

namespace velquorin {
namespace {

using Paths = std::vector<std::string>;

// A .py name loses one test_ prefix or else one _test suffix, so test_x_test.py keeps x_test.
// Other .py files, including conftest.py and test.py, keep their plain stem. An empty result, a
// name that is only .py, a non-.py file, a 0xFF byte or an empty path gives nullopt.
TEST(TestSubjectStem, NamesAndNonNames) {
  struct Case {
    const char* path;
    std::optional<std::string> stem;
  };
  const Case cases[] = {
      {"tests/test_parser.py", "parser"},
      {"parser_test.py", "parser"},
      {"tests/conftest.py", "conftest"},
      {"tests/test.py", "test"},
      {"test_.py", std::nullopt},
      {"_test.py", std::nullopt},
      {"test_x_test.py", "x_test"},
      {"tests/a/test_util.py", "util"},
      {"tests/data/sample.json", std::nullopt},
      {"tests/test", std::nullopt},
      {"tests/.py", std::nullopt},
      {"tests/x.py", "x"},
      {"tests/test_\xff.py", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test_subject_stem(c.path), c.stem) << c.path;
}

// Brace-initialises the status, the path and an empty third field; the rename cases below show
// that only the second field is taken as the file's path.
FileChange modified(std::string path) {
  return {ChangeStatus::modified, std::move(path), {}};
}

// A changed symbol in `path`: on the head side, or on the base side only when `deleted`.
SymbolChange symbol_in(std::string path, bool deleted = false) {
  SymbolChange change;
  change.path = path;
  change.qualified_name = "f";
  PythonSymbol symbol;
  symbol.path = std::move(path);
  symbol.qualified_name = "f";
  // A deletion has only a before symbol, so the summary has to read its path from the base side.
  if (deleted) {
    change.kinds = {ChangeKind::deleted};
    change.before = symbol;
  } else {
    change.kinds = {ChangeKind::body_changed};
    change.before = symbol;
    change.after = symbol;
  }
  return change;
}

// A changed source file is untested when no changed test file names its stem. Directories are
// ignored, case matters, inner dots stay and deleted tests still count. The result is deduplicated
// and sorted by path components, so pkg/mod.py precedes pkg-extra.py.
TEST(SummarizeTestMovement, TestFilesPointAtSourceStems) {
  struct Case {
    const char* label;
    std::vector<FileChange> files;
    std::vector<SymbolChange> symbols;
    Paths untested;
  };
  const Case cases[] = {
      {"matching test",
       {modified("pkg/parser.py"), modified("tests/test_parser.py")},
       {symbol_in("pkg/parser.py")},
       {}},
      {"other stem",
       {modified("pkg/parser.py"), modified("tests/test_parsers.py")},
       {symbol_in("pkg/parser.py")},
       {"pkg/parser.py"}},
      {"suffix form", {modified("pkg/parser_test.py")}, {symbol_in("pkg/parser.py")}, {}},
      {"one stem covers every directory",
       {modified("tests/test_util.py")},
       {symbol_in("pkg/b/util.py"), symbol_in("pkg/a/util.py")},
       {}},
      {"stems are case-sensitive",
       {modified("tests/test_Parser.py")},
       {symbol_in("pkg/parser.py")},
       {"pkg/parser.py"}},
      {"no test files",
       {modified("pkg/b.py"), modified("pkg/a.py")},
       {symbol_in("pkg/b.py"), symbol_in("pkg/a.py"), symbol_in("pkg/a.py")},
       {"pkg/a.py", "pkg/b.py"}},
      {"deleted test still names its subject",
       {{ChangeStatus::deleted, "tests/test_parser.py", {}}},
       {symbol_in("pkg/parser.py")},
       {}},
      {"file stem keeps inner dots",
       {modified("tests/test_a.b.py")},
       {symbol_in("pkg/a.b.py")},
       {}},
      {"test_.py names nothing", {modified("test_.py")}, {symbol_in("pkg/x.py")}, {"pkg/x.py"}},
      {"deleted symbol uses its base path",
       {modified("tests/test_old.py")},
       {symbol_in("pkg/old.py", true)},
       {}},
      {"path order",
       {},
       {symbol_in("pkg-extra.py"), symbol_in("pkg/mod.py")},
       {"pkg/mod.py", "pkg-extra.py"}},
  };
  for (const Case& c : cases) {
    // The last argument is only carried through as test_parse_error_count, so it is 0 here.
    TestMovementSummary summary = summarize_test_movement(c.files, c.symbols, 0);
    EXPECT_EQ(summary.untested_changed_files, c.untested) << c.label;
  }
}

// tests/test_b.py appears twice but is listed once, and tests/data/sample.json counts as a test
// file although it is not .py. Of the two renames, only the one whose second field lies under
// tests counts.
TEST(SummarizeTestMovement, ChangedTestFilesDistinctInPathOrder) {
  std::vector<FileChange> files{
      modified("tests/test_b.py"),
      {ChangeStatus::renamed, "tests/test_new.py", "pkg/old_name.py"},
      {ChangeStatus::renamed, "pkg/moved.py", "tests/test_moved.py"},
      modified("tests/data/sample.json"),
      modified("pkg/core.py"),
      modified("tests/test_b.py"),
      modified("tests/a/test_c.py"),
  };
  TestMovementSummary summary = summarize_test_movement(files, {}, 3);
  EXPECT_EQ(summary.changed_test_files, (Paths{"tests/a/test_c.py", "tests/data/sample.json",
                                               "tests/test_b.py", "tests/test_new.py"}));
  // With no changed symbols, no file can be untested, whatever test files changed.
  EXPECT_TRUE(summary.untested_changed_files.empty());
  EXPECT_EQ(summary.test_parse_error_count, 3u);
}

TEST(SummarizeTestMovement, OnlyFilesWithChangedSymbolsAreConsidered) {
  // pkg/comment_only.py changed but holds no changed symbol.
  TestMovementSummary summary = summarize_test_movement(
      {modified("pkg/comment_only.py"), modified("pkg/code.py")}, {symbol_in("pkg/code.py")}, 0);
  // Only files that hold a changed symbol can be reported, so the comment-only file is absent even
  // though no test covers it.
  EXPECT_EQ(summary.untested_changed_files, Paths{"pkg/code.py"});
}

}  // namespace
}  // namespace velquorin
