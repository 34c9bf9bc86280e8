// Extraction from very deep trees and from files with syntax errors.
#include <pthread.h>

#include <string>

#include <gtest/gtest.h>

#include "python/symbols/extract_symbols.hpp"
#include "python/symbols/snippet.hpp"

namespace velquorin {
namespace {

using testing::parse_snippet;
using testing::symbols_of;

// A method whose body holds a 100,000-term sum: a tree about 100,000 levels deep.
std::string deep_source() {
  // One a plus 99,999 copies of " + a" gives 100,000 terms, chained into nested binary operators.
  std::string source = "class K:\n    def f(a):\n        return a";
  for (int i = 1; i < 100000; ++i)
    source += " + a";
  source += "\n";
  return source;
}

// Carries the source in and the symbols out through the single void* that a pthread entry point
// takes.
struct DeepRun {
  std::string source;
  std::vector<PythonSymbol> symbols;
};

void* extract_deep(void* arg) {
  auto* run = static_cast<DeepRun*>(arg);
  ParsedModule module = parse_snippet(run->source);
  run->symbols = extract_symbols(module);
  return nullptr;
}

// Extraction runs on a thread whose stack is fixed at 8u << 20 = 8,388,608 bytes, so the
// 100,000-level tree must be handled within that bound.
TEST(Robustness, DeepExpressionOnAnEightMegabyteStack) {
  DeepRun run{deep_source(), {}};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 8u << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, extract_deep, &run), 0);
  // Joining before reading run.symbols makes the thread's writes visible to the checks that
  // follow.
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  ASSERT_EQ(run.symbols.size(), 2u);
  EXPECT_EQ(run.symbols[1].qualified_name, "K.f");
  EXPECT_EQ(run.symbols[1].signature_text, "def f(a):");
  // Two lines: the def and the return. The + operators are not boolean operators, so bool_ops
  // stays 0.
  EXPECT_EQ(run.symbols[1].metrics.lines, 2u);
  EXPECT_EQ(run.symbols[1].metrics.bool_ops, 0u);
  // The same body with one more term gets a different fingerprint.
  DeepRun longer{deep_source(), {}};
  // Inserting at size() - 1, before the final newline, appends one more term to the return
  // expression.
  longer.source.insert(longer.source.size() - 1, " + a");
  // Called directly on the current thread, not on the sized one.
  extract_deep(&longer);
  ASSERT_EQ(longer.symbols.size(), 2u);
  EXPECT_NE(longer.symbols[1].body_hash, run.symbols[1].body_hash);
  // K's hash stays the same because the class fingerprint cuts out its method.
  EXPECT_EQ(longer.symbols[0].body_hash, run.symbols[0].body_hash);
}

TEST(Robustness, ParseErrorFilesYieldWhatTheTreeShows) {
  ParsedModule module = parse_snippet(
      "def ok(a):\n    return a\n\nx = (1,\n\nclass K:\n    def m(self):\n        pass\n");
  EXPECT_TRUE(module.has_parse_errors);
  auto symbols = extract_symbols(module);
  ASSERT_FALSE(symbols.empty());
  EXPECT_EQ(symbols[0].qualified_name, "ok");
  EXPECT_EQ(symbols[0].signature_text, "def ok(a):");
}

// No symbol count is expected. Every symbol that is returned must still have a 16-character hash,
// an ordered span and a non-empty name.
TEST(Robustness, BrokenSnippetsDoNotCrash) {
  const char* sources[] = {
      ")))",
      "def",
      "def (:",
      "class :",
      "class",
      "@",
      "@dec\n",
      "async",
      "def f(",
      "def f(a, b\n    pass\n",
      "def f()\n    pass\n",
      "def f():\n",
      "class C(:\n    def m(self:\n        pass\n",
      "def f():\n    return [1, 2\n",
      "if x:\ndef f(): pass\n",
      "def f(): ]]]\n    )\n",
      "class C:\n    def\n",
      "lambda: (\n",
      "def f():\n\tif a:\n  \t  pass\n        return\n",
      "\xff\xfe def f(): pass\n",
      "def f(a='unterminated):\n    pass\n",
  };
  for (const char* source : sources) {
    for (const PythonSymbol& symbol : symbols_of(source)) {
      EXPECT_EQ(symbol.body_hash.size(), 16u) << source;
      EXPECT_LE(symbol.start_line, symbol.end_line) << source;
      EXPECT_FALSE(symbol.qualified_name.empty()) << source;
    }
  }
}

}  // namespace
}  // namespace velquorin
