// Qualified names held as owner and own name: they order, compare and print exactly as their
// whole texts, and the members of one class share its owner text, also across revisions.
#include "python/symbols/qualified_name.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "python/symbols/snippet.hpp"

namespace velquorin {
namespace {

using testing::symbols_of;

TEST(QualifiedName, BehavesAsItsWholeText) {
  // Texts whose order depends on where the owner ends: an owner that is a prefix of another,
  // a "." against bytes below and above it, empty parts, bytes above 0x7f.
  const std::vector<std::string> texts = {
      "",    "A",          "A.m", "A.B.m",     "A.B",  "AB.m", "A-m",  "A/m", "A.",
      "A.a", "A.\xc3\xa9", "Z.m", "A.B.C.run", "A.BC", "a.b",  "\xff", ".x",  "x..y"};
  std::vector<QualifiedName> names;
  for (const std::string& text : texts) {
    // Split at its last "." as records made by hand are, and as two parts as extraction makes
    // them (an owner of its own for each, so comparisons read the owner text).
    const auto dot = text.rfind('.');
    names.emplace_back(text);
    if (dot != std::string::npos && dot > 0) {
      names.emplace_back(SharedText(text.substr(0, dot)), text.substr(dot + 1));
    }
  }
  for (const QualifiedName& a : names) {
    const std::string whole = a.str();
    EXPECT_EQ(a.size(), whole.size()) << whole;
    EXPECT_EQ(a.empty(), whole.empty());
    EXPECT_TRUE(a == whole) << whole;
    std::ostringstream printed;
    printed << a;
    EXPECT_EQ(printed.str(), whole);
    EXPECT_EQ("<" + a, "<" + whole);
    for (const QualifiedName& b : names) {
      const std::string other = b.str();
      EXPECT_EQ(a <=> b, whole <=> other) << whole << " vs " << other;
      EXPECT_EQ(a == b, whole == other) << whole << " vs " << other;
      EXPECT_EQ(a <=> std::string_view(other), whole <=> other) << whole << " vs " << other;
    }
  }
}

TEST(QualifiedName, MembersShareTheirClassTextAcrossFilesAndRevisions) {
  const std::string long_name(100000, 'K');
  std::string source = "class " + long_name + ":\n";
  for (int i = 0; i < 50; ++i)
    source += "    def m" + std::to_string(i) + "(self):\n        pass\n";
  source += "    class Inner:\n        def run(self):\n            pass\n";
  const auto base = symbols_of(source);
  const auto head = symbols_of(source + "\n\ndef f():\n    pass\n");
  ASSERT_EQ(base.size(), 53u);
  const SharedText& owner = base[1].qualified_name.owner();
  EXPECT_EQ(owner, long_name);
  for (int i = 1; i <= 50; ++i) {
    EXPECT_TRUE(base[i].qualified_name.owner().same_as(owner)) << i;
    EXPECT_TRUE(head[i].qualified_name.owner().same_as(owner)) << i;
    EXPECT_EQ(base[i].qualified_name.name(), "m" + std::to_string(i - 1));
  }
  EXPECT_EQ(base[0].qualified_name, long_name);
  EXPECT_FALSE(base[0].qualified_name.has_owner());
  EXPECT_EQ(base[52].qualified_name, long_name + ".Inner.run");
  EXPECT_TRUE(base[52].qualified_name.owner().same_as(head[52].qualified_name.owner()));
  EXPECT_EQ(head.back().qualified_name, "f");
}

}  // namespace
}  // namespace velquorin
