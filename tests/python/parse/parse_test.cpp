// Parsing file versions, flagging parse errors, recording modules and listing error files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python/parsed_module.hpp"
#include "python/revision_snapshot.hpp"
#include "python/symbols/extract_symbols.hpp"

namespace velquorin {
namespace {

// Parses the source under a default path of "m.py" and returns the module by value; a failed parse
// is recorded as a test failure through EXPECT_TRUE.
ParsedModule parse(std::string source, std::string path = "m.py") {
  Result<ParsedModule> parsed = parse_module(std::move(path), std::move(source));
  EXPECT_TRUE(parsed.ok());
  return std::move(parsed).value();
}

// Walks every child, named and anonymous, depth first with an explicit stack, and returns true at
// the first node tree-sitter reports as an ERROR node. A token the parser only inserted as missing
// is not an ERROR node, so this can return false while has_parse_errors is set.
bool contains_error_node(TSNode node) {
  std::vector<TSNode> stack{node};
  while (!stack.empty()) {
    TSNode n = stack.back();
    stack.pop_back();
    if (ts_node_is_error(n)) return true;
    for (uint32_t i = 0; i < ts_node_child_count(n); ++i)
      stack.push_back(ts_node_child(n, i));
  }
  return false;
}

TEST(ParseModule, KeepsPathAndSourceAndBuildsTheTree) {
  ParsedModule module = parse("def f():\n    pass\n", "pkg/a.py");
  EXPECT_EQ(module.path, "pkg/a.py");
  EXPECT_EQ(module.source, "def f():\n    pass\n");
  EXPECT_FALSE(module.has_parse_errors);
  EXPECT_STREQ(ts_node_type(module.root()), "module");
  // The root ends at the last byte of the source, here 18 bytes for "def f():\n    pass\n", so no
  // trailing text is dropped from the tree.
  EXPECT_EQ(ts_node_end_byte(module.root()), module.source.size());
}

TEST(ParseModule, EmptyFileIsAnEmptyModule) {
  ParsedModule module = parse("");
  EXPECT_FALSE(module.has_parse_errors);
  EXPECT_STREQ(ts_node_type(module.root()), "module");
  // An empty source still gets a "module" root, with zero named children and no symbols.
  EXPECT_EQ(ts_node_named_child_count(module.root()), 0u);
  EXPECT_TRUE(extract_symbols(module).empty());
}

TEST(ParseModule, FlagsSyntaxErrors) {
  // Each pair gives a source and whether has_parse_errors must be set. A plain assignment and a
  // comment-only file must parse clean.
  const std::pair<std::string, bool> cases[] = {
      {"x = 1\n", false},
      {"# only a comment\n", false},
      {"x = (1,\n\ndef f():\n    pass\n", true},  // unclosed bracket
      {"def f():\n    pass\n)\n", true},          // stray token
      {"def f(:\n    pass\n", true},
  };
  for (const auto& [source, flagged] : cases)
    EXPECT_EQ(parse(source).has_parse_errors, flagged) << source;
}

TEST(ParseModule, MissingTokenAloneCountsAsParseError) {
  // In "[b, 2)" the parser recovers by inserting a missing "]" rather than by building an ERROR
  // node. has_parse_errors must therefore count missing tokens as well, and f is still extracted.
  ParsedModule module = parse("def f(a, b):\n    return g(a, [b, 2)\n");
  EXPECT_FALSE(contains_error_node(module.root()));
  EXPECT_TRUE(module.has_parse_errors);
  std::vector<PythonSymbol> symbols = extract_symbols(module);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].qualified_name, "f");
}

TEST(ParseModule, StrayTokenStillYieldsTheDefinitions) {
  // Extraction goes on past the stray ")" and finds the class after it and its method, named
  // "K.m".
  ParsedModule module = parse("def f():\n    pass\n)\nclass K:\n    def m(self):\n        pass\n");
  EXPECT_TRUE(module.has_parse_errors);
  std::vector<std::string> names;
  for (const PythonSymbol& symbol : extract_symbols(module))
    names.push_back(symbol.qualified_name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"f", "K", "K.m"}));
}

TEST(RecordParsedModule, CountsFilesAndKeepsSymbolOrder) {
  RevisionSnapshot snapshot;
  ParsedModule good = parse("def a():\n    pass\ndef b():\n    pass\n", "good.py");
  ParsedModule bad = parse("def c():\n    pass\n)\n", "bad.py");
  // Each call counts the file, appends its symbols after those already held, and adds the path to
  // the error list only when the module was flagged.
  record_parsed_module(snapshot, good, extract_symbols(good));
  record_parsed_module(snapshot, bad, extract_symbols(bad));
  EXPECT_EQ(snapshot.files_parsed, 2u);
  EXPECT_EQ(snapshot.files_with_parse_errors, 1u);
  EXPECT_EQ(snapshot.parse_error_paths, std::vector<std::string>{"bad.py"});
  ASSERT_EQ(snapshot.symbols.size(), 3u);
  EXPECT_EQ(snapshot.symbols[0].qualified_name, "a");
  EXPECT_EQ(snapshot.symbols[1].qualified_name, "b");
  EXPECT_EQ(snapshot.symbols[2].qualified_name, "c");
  // Symbols keep the path of the file they came from.
  EXPECT_EQ(snapshot.symbols[2].path, "bad.py");
}

// The output merges the error paths of all snapshots, drops repeats, and sorts them. Each path
// gets a "- " prefix, and the lines are joined with no trailing newline. In byte order '-' (0x2D)
// sorts before '/' (0x2F), so a plain string sort would put "pkg-extra.py" first; the expected
// "pkg/mod.py" first shows a different order. With no paths the result is the empty string.
TEST(RenderParseErrorFiles, PathOrderWithoutDuplicates) {
  struct Case {
    std::vector<std::vector<std::string>> snapshots;
    std::string expected;
  };
  const Case cases[] = {
      {{{"b.py", "a/z.py"}}, "- a/z.py\n- b.py"},
      {{{"pkg-extra.py"}, {"pkg/mod.py"}}, "- pkg/mod.py\n- pkg-extra.py"},
      {{{"x.py", "a.py"}, {"x.py"}, {"a.py", "x.py"}}, "- a.py\n- x.py"},
      {{{}, {}, {}}, ""},
  };
  for (const Case& c : cases) {
    // The vector is sized once before any address is taken, so the pointers collected below stay
    // valid.
    std::vector<RevisionSnapshot> snapshots(c.snapshots.size());
    std::vector<const RevisionSnapshot*> pointers;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      snapshots[i].parse_error_paths = c.snapshots[i];
      pointers.push_back(&snapshots[i]);
    }
    EXPECT_EQ(render_parse_error_files(pointers), c.expected);
  }
}

}  // namespace
}  // namespace velquorin
