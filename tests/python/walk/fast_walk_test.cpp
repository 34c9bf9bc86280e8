// Checks that the fast tree walk stops on the same nodes, in the same order and with the same
// positions, aliases, symbols and field ids as the runtime's own tree cursor.
#include "python/fast_walk.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "python/parsed_module.hpp"
#include "support/python_syntax.hpp"

namespace velquorin {
namespace {

// What one stop of a walk saw. `move` tells how the walk got there.
struct Stop {
  // move is 'r' for the start, 'c' for a first child, 's' for a next sibling and 'p' for a return
  // to a parent. The id and the four context words give the node's identity and position, so equal
  // stops mean both walks produced identical node values, not just nodes of the same kind.
  char move;
  const void* id;
  std::uint32_t context[4];
  TSSymbol symbol;
  bool has_children;
  TSFieldId field;

  // std::tie cannot take the array whole, so its four words are tied one by one.
  bool operator==(const Stop& other) const {
    return std::tie(move, id, context[0], context[1], context[2], context[3], symbol, has_children,
                    field) == std::tie(other.move, other.id, other.context[0], other.context[1],
                                       other.context[2], other.context[3], other.symbol,
                                       other.has_children, other.field);
  }
};

Stop stop(char move, TSNode node, TSSymbol symbol, bool has_children, TSFieldId field) {
  return Stop{
      move,   node.id,      {node.context[0], node.context[1], node.context[2], node.context[3]},
      symbol, has_children, field};
}

// Walks the whole tree in pre-order, but does not enter the children of every `skip_every`-th
// node (0: enters all), so sibling steps also start from nodes whose children were not visited.
template <typename Cursor>
std::vector<Stop> walk(Cursor& cursor, unsigned skip_every) {
  std::vector<Stop> stops;
  unsigned count = 0;
  // count advances only when skip_every is non-zero, because of the short-circuit. With 3, the
  // third, sixth and every later multiple-of-three node visited is not entered.
  auto descend = [&] { return skip_every == 0 || ++count % skip_every != 0; };
  stops.push_back(cursor.here('r'));
  bool down = descend();
  for (;;) {
    // When down is false the node's children are passed over, so the sibling step starts from a
    // node whose subtree was never visited.
    if (down && cursor.first_child()) {
      stops.push_back(cursor.here('c'));
      down = descend();
      continue;
    }
    for (;;) {
      if (cursor.next_sibling()) {
        stops.push_back(cursor.here('s'));
        down = descend();
        break;
      }
      // The walk ends when climbing fails, which happens at the node the cursor was made on. Each
      // parent reached on the way up is recorded as a 'p' stop.
      if (!cursor.parent()) return stops;
      stops.push_back(cursor.here('p'));
    }
  }
}

// The reference side is the runtime's own cursor, freed in the destructor. has_children comes from
// a non-zero child count.
struct RuntimeCursor {
  TSTreeCursor cursor;
  explicit RuntimeCursor(TSNode root) : cursor(ts_tree_cursor_new(root)) {}
  ~RuntimeCursor() { ts_tree_cursor_delete(&cursor); }
  bool first_child() { return ts_tree_cursor_goto_first_child(&cursor); }
  bool next_sibling() { return ts_tree_cursor_goto_next_sibling(&cursor); }
  bool parent() { return ts_tree_cursor_goto_parent(&cursor); }
  Stop here(char move) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    return stop(move, node, ts_node_symbol(node), ts_node_child_count(node) > 0,
                ts_tree_cursor_current_field_id(&cursor));
  }
};

// It offers the same four calls as RuntimeCursor, so one walk template drives both and their stop
// lists can be compared.
struct FastCursor {
  FastWalk walk;
  explicit FastCursor(TSNode root) { fast_walk_reset(walk, root); }
  bool first_child() { return fast_walk_first_child(walk); }
  bool next_sibling() { return fast_walk_next_sibling(walk); }
  bool parent() { return fast_walk_parent(walk); }
  Stop here(char move) {
    const FastWalkNode node = fast_walk_current(walk);
    return stop(move, node.node, node.symbol, node.has_children, fast_walk_field_id(walk));
  }
};

// Each skip setting gets fresh cursors. Sizes are compared first so the index loop stays in range,
// and the first stop that differs ends the check and reports its index.
void expect_same_walks(const std::string& source, const char* label) {
  auto parsed = parse_module("snippet.py", source);
  ASSERT_TRUE(parsed.ok()) << label;
  const TSNode root = parsed->root();
  for (unsigned skip_every : {0u, 3u, 7u}) {
    RuntimeCursor runtime(root);
    FastCursor fast(root);
    const std::vector<Stop> expected = walk(runtime, skip_every);
    const std::vector<Stop> actual = walk(fast, skip_every);
    ASSERT_EQ(actual.size(), expected.size()) << label << " skip " << skip_every;
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_TRUE(actual[i] == expected[i]) << label << " skip " << skip_every << " stop " << i;
  }
  // Started below the root, the walk stays inside that node.
  RuntimeCursor runtime(root);
  // When the root has no children this part is skipped.
  if (ts_tree_cursor_goto_first_child(&runtime.cursor)) {
    const TSNode first = ts_tree_cursor_current_node(&runtime.cursor);
    RuntimeCursor runtime_below(first);
    FastCursor fast_below(first);
    EXPECT_TRUE(walk(fast_below, 0) == walk(runtime_below, 0)) << label << " below the root";
  }
}

// The cases include an empty file, parse errors, missing nodes, CRLF line ends and tabs, so error
// and recovery nodes must be walked the same way as ordinary ones.
TEST(FastWalk, MatchesTheRuntimeCursor) {
  const struct {
    const char* label;
    std::string source;
  } cases[] = {
      {"empty", ""},
      {"definitions",
       "import os.path as p, sys\nfrom .a import (b as c, d)\n@deco(1)\n@x.y\nclass C(B, "
       "metaclass=M):\n    \"\"\"doc\"\"\"\n    def m(self, a: int = 1, *args, k, **kw) -> "
       "str:\n        return self.n(a).o[1:2, ::3]\n    async def q(self):\n        async with "
       "a() as b:\n            await r(*b)\n"},
      {"control flow",
       "for i in range(3):\n    if i and not j or k:\n        continue\n    elif i:\n        "
       "break\n    else:\n        pass\nwhile x:\n    try:\n        pass\n    except* E as e:\n "
       "       raise\n    finally:\n        del x[0]\n"},
      {"match",
       "match p:\n    case [1, *rest] if rest:\n        f()\n    case {\"k\": v, **kw}:\n "
       "       pass\n    case Point(x=0) | None:\n        g()\n    case _:\n        h()\n"},
      {"strings and lambdas",
       "s = f\"{x!r:>{w}} {g(x)} {{}} {x=}\" 'c' rb'\\x00'\nf = lambda a, *b, c=1: (yield a)\n"
       "v = [i for i in j if i] + {k: v for k, v in d}\nif (n := len(a)) > 1: print(n)\n"},
      {"comments and continuations",
       "# a\ndef f( # b\n   x, # c\n   ): # d\n    # e\n    return x + \\\n        g(  # f\n  "
       "    y)  # g\n# h\n"},
      {"parse errors",
       "def f(:\n    return 1\nclass C(\n  def g(self): pass\nx = = 1\nprint 'a'\n"},
      {"missing nodes", "def f():\n    x = (1 + \n    if x:\n        g(1,\n"},
      {"generics and types", "type X[T] = list[T]\ndef g[T: int, *Ts, **P](x: T) -> T: ...\n"},
      {"current syntax", testing::kCurrentSyntaxModule},
      {"crlf and tabs", "def f():\r\n\tif x:\r\n\t\treturn 1\r\n\telse:\r\n\t    return 2\r\n"},
  };
  for (const auto& c : cases)
    expect_same_walks(c.source, c.label);
}

// Nesting far deeper than any call stack would allow one frame per level.
TEST(FastWalk, MatchesTheRuntimeCursorOnDeepNesting) {
  // 100,000 nested calls, each of which opens another level of the tree.
  const int depth = 100000;
  std::string calls = "x = ";
  for (int i = 0; i < depth; ++i)
    calls += "f(";
  calls += "1";
  calls += std::string(depth, ')');
  calls += "\n";
  expect_same_walks(calls, "deep calls");

  // 20,000 "[" that are never closed give an erroneous parse that is still deep, and the walks
  // must match there too.
  std::string unclosed = "y = " + std::string(20000, '[') + "\nz = 1\n";
  expect_same_walks(unclosed, "deep unclosed lists");
}

}  // namespace
}  // namespace velquorin
