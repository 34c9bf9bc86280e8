// The single module walk against the per-definition computations: every symbol's counters,
// body hash and class hash equal what compute_metrics, structural_fingerprint and
// class_fingerprint give for its own node, and extract_module equals the two separate extractions.
#include <pthread.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python/extract_module.hpp"
#include "python/parsed_module.hpp"
#include "python/references.hpp"
#include "python/symbols/extract_symbols.hpp"
#include "python/symbols/fingerprint.hpp"
#include "python/symbols/metrics.hpp"
#include "python/symbols/tree_walk.hpp"
#include "support/python_syntax.hpp"

namespace velquorin {
namespace {

ParsedModule parse(std::string source, std::string path = "pkg/sub/mod.py") {
  Result<ParsedModule> parsed = parse_module(std::move(path), std::move(source));
  EXPECT_TRUE(parsed.ok());
  return std::move(parsed).value();
}

// Every function and class definition node of the tree, in document pre-order.
std::vector<TSNode> definition_nodes(TSNode root) {
  struct Finder {
    std::vector<TSNode> found;
    bool enter(TSNode node) {
      std::string_view kind = node_kind(node);
      if (kind == "function_definition" || kind == "class_definition") found.push_back(node);
      return true;
    }
    void leave(TSNode) {}
  } finder;
  walk_tree(root, finder);
  return finder.found;
}

// The definition node that `symbol` was made from: same first and last line, same kind of node.
TSNode node_of(const std::vector<TSNode>& nodes, const PythonSymbol& symbol) {
  const std::string_view wanted =
      symbol.kind == SymbolKind::class_ ? "class_definition" : "function_definition";
  for (TSNode node : nodes) {
    if (node_kind(node) == wanted && ts_node_start_point(node).row + 1 == symbol.start_line &&
        ts_node_end_point(node).row + 1 == symbol.end_line)
      return node;
  }
  ADD_FAILURE() << "no node for " << symbol.qualified_name;
  return TSNode{};
}

std::string expected_hash(const ParsedModule& module, TSNode node, const PythonSymbol& symbol) {
  if (symbol.kind == SymbolKind::class_)
    return fingerprint_hash(class_fingerprint(module.source, node));
  TSNode body = ts_node_child_by_field_name(node, "body", 4);
  if (ts_node_is_null(body)) return fingerprint_hash(node_text(module.source, node));
  const std::string hash = fingerprint_hash(structural_fingerprint(module.source, body));
  // A property accessor shows the property's header; its own header (through its last ":"
  // before the body) goes into its fingerprint.
  std::uint32_t colon_end = 0;
  for (std::uint32_t i = 0; i < ts_node_child_count(node); ++i) {
    TSNode child = ts_node_child(node, i);
    if (ts_node_start_byte(child) >= ts_node_start_byte(body)) break;
    if (!ts_node_is_named(child) && node_kind(child) == ":") colon_end = ts_node_end_byte(child);
  }
  const std::string own(
      module.source.substr(ts_node_start_byte(node), colon_end - ts_node_start_byte(node)));
  if (colon_end == 0 || own == symbol.signature_text) return hash;
  return fingerprint_hash(own + "\n" + hash);
}

// A fingerprint longer than the hash buffer, with long tokens that cross its end.
std::string long_function() {
  std::string source = "def big(a):\n";
  for (int i = 0; i < 120; ++i) {
    source += "    value_" + std::to_string(i) + " = a.some_rather_long_attribute_name_" +
              std::to_string(i) + "('a string literal that is longer than sixteen bytes')\n";
  }
  source += "    return a\n";
  return source;
}

const std::string kSources[] = {
    "class A:\n    def m(self):\n        if x:\n            pass\n\ndef f():\n    pass\n",
    // Counters of nested definitions flow into the enclosing class, nesting stays relative.
    "class Outer:\n"
    "    if flag:\n"
    "        class Inner:\n"
    "            def run(self):\n"
    "                for i in x:\n"
    "                    while i:\n"
    "                        try:\n"
    "                            pass\n"
    "                        except E:\n"
    "                            i = a if b else c\n"
    "    def after(self):\n"
    "        with open(p) as f:\n"
    "            return a and b or c\n"
    "    match y:\n"
    "        case 1:\n"
    "            pass\n",
    // Functions and classes inside functions count for the enclosing symbol only.
    "def make():\n"
    "    class Local:\n"
    "        def m(self):\n"
    "            if a:\n"
    "                return [x for x in y if x]\n"
    "    def helper():\n"
    "        while True:\n"
    "            break\n"
    "    return Local\n",
    // Decorators go with the nested definition cut out of the class text; comments stay in.
    "class C(Base):\n"
    "    \"\"\"Doc.\"\"\"\n"
    "    x = 1  # note\n"
    "    @property\n"
    "    def x(self):\n"
    "        return self._x\n"
    "    @x.setter\n"
    "    def x(self, v):  # setter\n"
    "        # only a comment\n"
    "        self._x = v\n"
    "    @decorator(lambda: 1)\n"
    "    class Nested:\n"
    "        @staticmethod\n"
    "        def s(): pass\n"
    "    y = 2\n",
    // Anonymous nodes with children ("not in", "is not"), comments inside them, and bodies
    // that are a single line.
    "def f(a, b):\n"
    "    return (a not  # why\n"
    "            in b) and (a is not b)\n"
    "def g(): return 1\n"
    "class K: pass\n",
    "async def load(*args, key: 'a,b' = ',', **kw) -> Optional[ int ]:\n"
    "    async with lock:\n"
    "        async for item in source():\n"
    "            yield f'{item!r:>{width}}'\n",
    long_function(),
    testing::kCurrentSyntaxModule,
    // Error-tolerant trees.
    "def ok(a):\n    return a\n\nx = (1,\n\nclass K:\n    def m(self):\n        pass\n",
    "class :\n    def m(self): pass\n",
    "def (:\n    pass\nclass B(:\n    def n(self):\n        return n(\n",
    "@dec\n",
    "def f(\n",
};

TEST(SingleWalk, SymbolsMatchPerDefinitionComputations) {
  for (const std::string& source : kSources) {
    ParsedModule module = parse(source);
    std::vector<TSNode> nodes = definition_nodes(module.root());
    for (const PythonSymbol& symbol : extract_symbols(module)) {
      TSNode node = node_of(nodes, symbol);
      if (ts_node_is_null(node)) continue;
      EXPECT_EQ(symbol.metrics, compute_metrics(node, symbol.end_line - symbol.start_line + 1))
          << symbol.qualified_name << " in\n"
          << source;
      EXPECT_EQ(symbol.body_hash, expected_hash(module, node, symbol))
          << symbol.qualified_name << " in\n"
          << source;
    }
  }
}

TEST(SingleWalk, ExtractModuleEqualsSeparateExtractions) {
  for (const std::string& source : kSources) {
    ParsedModule module = parse(source);
    ModuleExtraction both = extract_module(module);
    std::vector<PythonSymbol> symbols = extract_symbols(module);
    ASSERT_EQ(both.symbols.size(), symbols.size()) << source;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const PythonSymbol& a = both.symbols[i];
      const PythonSymbol& b = symbols[i];
      EXPECT_EQ(a.path, b.path);
      EXPECT_EQ(a.qualified_name, b.qualified_name);
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.signature_text, b.signature_text);
      EXPECT_EQ(a.signature, b.signature);
      EXPECT_EQ(a.body_hash, b.body_hash);
      EXPECT_EQ(a.start_line, b.start_line);
      EXPECT_EQ(a.end_line, b.end_line);
      EXPECT_EQ(a.metrics, b.metrics);
    }
    EXPECT_EQ(both.references, extract_references(module)) << source;
  }
}

struct DeepRun {
  std::string source;
  ModuleExtraction result;
};

void* extract_deep(void* arg) {
  auto* run = static_cast<DeepRun*>(arg);
  ParsedModule module = parse(run->source);
  run->result = extract_module(module);
  return nullptr;
}

// Calls nested 20,000 deep inside a method, extracted on a thread with a one-megabyte stack: the
// walk and the calls waiting for their children live on the heap.
TEST(SingleWalk, DeeplyNestedCallsOnASmallStack) {
  DeepRun run;
  run.source = "class K:\n    def m(self):\n        return ";
  for (int i = 0; i < 20000; ++i)
    run.source += "f(";
  run.source += "x";
  for (int i = 0; i < 20000; ++i)
    run.source += ")";
  run.source += "\n";
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 1u << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, extract_deep, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  ASSERT_EQ(run.result.symbols.size(), 2u);
  EXPECT_EQ(run.result.symbols[1].qualified_name, "K.m");
  std::erase_if(run.result.references,
                [](const Reference& ref) { return ref.kind > ReferenceKind::attribute_call; });
  ASSERT_EQ(run.result.references.size(), 20000u);
  EXPECT_EQ(run.result.references.front().name, "f");
  EXPECT_EQ(run.result.references.back().line, 3u);
}

TEST(SingleWalk, ModuleWithoutTreeYieldsNothing) {
  ParsedModule module;
  module.path = "a.py";
  ModuleExtraction both = extract_module(module);
  EXPECT_TRUE(both.symbols.empty());
  EXPECT_TRUE(both.references.empty());
  EXPECT_TRUE(extract_symbols(module).empty());
  EXPECT_TRUE(extract_references(module).empty());
}

}  // namespace
}  // namespace velquorin
