// Body fingerprints and their hashes: what changes a symbol's body_hash and what does not.
#include "python/symbols/fingerprint.hpp"

#include <string>

#include <gtest/gtest.h>

#include "python/symbols/extract_symbols.hpp"
#include "python/symbols/snippet.hpp"

namespace velquorin {
namespace {

using testing::parse_snippet;
using testing::symbol_named;
using testing::symbols_of;

// Fixed expected strings pin the exact hash output, so any change to the hash function or to how
// its input is framed shows up here. The second input is the serialization of a pass-only body,
// the same text produced in SerializesKindsAndTokens.
TEST(FingerprintHash, SipHash13WithZeroKeyAndTerminator) {
  EXPECT_EQ(fingerprint_hash("abc"), "ef09e0f4895a251d");
  EXPECT_EQ(fingerprint_hash("block(pass_statement(pass:pass))"), "2613298492df959f");
  // Inputs around the 8-byte word boundary hash differently from each other.
  EXPECT_NE(fingerprint_hash("abcdefg"), fingerprint_hash("abcdefgh"));
  // Even empty input yields the full 16 hex characters, which is 64 bits.
  EXPECT_EQ(fingerprint_hash("").size(), 16u);
}

// The serialization of the body of the first function in `source`.
std::string body_structure(const std::string& source) {
  // Assumes the snippet starts with an undecorated def, so the root's first named child is the
  // function definition. The field "body" is looked up together with its length, 4.
  ParsedModule module = parse_snippet(source);
  TSNode def = ts_node_named_child(module.root(), 0);
  return structural_fingerprint(module.source, ts_node_child_by_field_name(def, "body", 4));
}

TEST(StructuralFingerprint, SerializesKindsAndTokens) {
  // Inner nodes print as kind(children, comma-separated) and tokens print as type:text. The
  // comments in the second snippet do not appear at all.
  EXPECT_EQ(body_structure("def f():\n    pass\n"), "block(pass_statement(pass:pass))");
  EXPECT_EQ(body_structure("def f(x):\n    # why\n    return x + 1  # add\n"),
            "block(return_statement(return:return,binary_operator(identifier:x,+:+,integer:1)))");
  // This equals the hash pinned for the same serialization in the FingerprintHash test, so a
  // function's body_hash is fingerprint_hash applied to the structural fingerprint of its body.
  EXPECT_EQ(symbols_of("def f():\n    pass\n")[0].body_hash, "2613298492df959f");
}

// Only tokens count. Comments, blank lines, indentation width, a loop body moved onto its header
// line and changes to the def header all leave the hash alone, while renaming a variable or
// changing a literal or an operator changes it.
TEST(StructuralFingerprint, LayoutAndCommentsDoNotCountTokensDo) {
  const std::string base =
      "def f(items):\n    total = 0\n    for item in items:\n        total += item\n"
      "    return total\n";
  const std::string same[] = {
      "def f(items):\n    # running sum\n    total = 0\n\n\n    for item in items:  # each\n"
      "        total += item\n    return total\n",
      "def f(items):\n  total = 0\n  for item in items:\n      total += item\n  return total\n",
      "def f(items):\n    total = 0\n    for item in items: total += item\n    return total\n",
      // The header is not part of the body.
      "def f(items, extra=1) -> int:\n    total = 0\n    for item in items:\n"
      "        total += item\n    return total\n",
  };
  const std::string different[] = {
      "def f(items):\n    acc = 0\n    for item in items:\n        acc += item\n    return acc\n",
      "def f(items):\n    total = 1\n    for item in items:\n        total += item\n"
      "    return total\n",
      "def f(items):\n    total = 0\n    for item in items:\n        total -= item\n"
      "    return total\n",
  };
  const std::string hash = symbols_of(base)[0].body_hash;
  for (const std::string& source : same)
    EXPECT_EQ(symbols_of(source)[0].body_hash, hash) << source;
  for (const std::string& source : different)
    EXPECT_NE(symbols_of(source)[0].body_hash, hash) << source;
}

// Unlike a function body, the class fingerprint is raw source text, so the docstring and the
// layout stay. Each nested definition is cut from its first decorator to its end, leaving only its
// indentation and the line break after it, which gives the two lines of four spaces. The text
// stops at the class's last character, without the final newline.
TEST(ClassFingerprint, CutsOutNestedDefinitionsWithTheirDecorators) {
  ParsedModule module = parse_snippet(
      "class C(B):\n    \"\"\"Doc.\"\"\"\n    x = 1\n    @property\n    def m(self):\n"
      "        pass\n    class Inner:\n        z = 3\n    y = 2\n");
  TSNode class_node = ts_node_named_child(module.root(), 0);
  EXPECT_EQ(class_fingerprint(module.source, class_node),
            "class C(B):\n    \"\"\"Doc.\"\"\"\n    x = 1\n    \n    \n    y = 2");
}

// A decorator goes out with the method it decorates, so swapping staticmethod for classmethod and
// changing the return value alter only C.m. Because the class text is raw source, a comment, an
// extra blank line or a changed attribute alter C but leave C.m as it was.
TEST(ClassFingerprint, WhatReachesTheClassHash) {
  const std::string base =
      "class C:\n    x = 1\n\n    @staticmethod\n    def m():\n        return 1\n\n"
      "    def n(self):\n        pass\n";
  auto before = symbols_of(base);
  // Editing a method body or its decorator changes the method only.
  auto edited = symbols_of(
      "class C:\n    x = 1\n\n    @classmethod\n    def m():\n        return 2\n\n"
      "    def n(self):\n        pass\n");
  EXPECT_EQ(symbol_named(edited, "C").body_hash, symbol_named(before, "C").body_hash);
  EXPECT_NE(symbol_named(edited, "C.m").body_hash, symbol_named(before, "C.m").body_hash);
  EXPECT_EQ(symbol_named(edited, "C.n").body_hash, symbol_named(before, "C.n").body_hash);
  // A comment, a blank line or an attribute in the class body changes the class.
  const std::string class_edits[] = {
      "class C:\n    x = 1\n    # attribute x\n\n    @staticmethod\n    def m():\n"
      "        return 1\n\n    def n(self):\n        pass\n",
      "class C:\n    x = 1\n\n\n    @staticmethod\n    def m():\n        return 1\n\n"
      "    def n(self):\n        pass\n",
      "class C:\n    x = 2\n\n    @staticmethod\n    def m():\n        return 1\n\n"
      "    def n(self):\n        pass\n",
  };
  for (const std::string& source : class_edits) {
    auto after = symbols_of(source);
    EXPECT_NE(symbol_named(after, "C").body_hash, symbol_named(before, "C").body_hash) << source;
    EXPECT_EQ(symbol_named(after, "C.m").body_hash, symbol_named(before, "C.m").body_hash);
  }
}

}  // namespace
}  // namespace velquorin
