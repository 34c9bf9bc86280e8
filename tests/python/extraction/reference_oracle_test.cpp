// References from the module walk, whose call records are filled in from the children the walk
// reaches, against the plain per-node computation with child-by-field lookups, on well-formed and
// broken snippets.
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.hpp"
#include "python/extract_module.hpp"
#include "python/node_kinds.hpp"
#include "python/parsed_module.hpp"
#include "python/reference_collector.hpp"
#include "python/references.hpp"
#include "python/references_imports.hpp"
#include "python/symbols/tree_walk.hpp"
#include "support/python_syntax.hpp"

namespace velquorin {
namespace {

// Relative imports are resolved against this path, since parse_from_import is given module.path.
ParsedModule parse(std::string source) {
  Result<ParsedModule> parsed = parse_module("pkg/sub/mod.py", std::move(source));
  EXPECT_TRUE(parsed.ok());
  return std::move(parsed).value();
}

// Every named node below no anonymous node, in pre-order, handled on its own.
struct Oracle {
  // Borrowed: the parsed module must outlive the Oracle and its text views.
  const ParsedModule& module;
  // Bound name to module from plain imports; a later import of the same name overwrites the entry.
  std::unordered_map<std::string, std::string> aliases;
  // Bound name to (module, imported name) from from-imports, read only for plain-name calls.
  std::unordered_map<std::string, std::pair<std::string, std::string>> names;
  std::vector<Reference> out;

  std::string_view text(TSNode node) const { return node_text(module.source, node); }

  // The returned reference points into out and must be filled before the next emit, which may
  // reallocate; tree-sitter rows start at 0, hence the + 1.
  Reference& emit(ReferenceKind kind, TSNode at) {
    Reference& ref = out.emplace_back();
    ref.path = module.path;
    ref.kind = kind;
    ref.line = ts_node_start_point(at).row + 1;
    return ref;
  }

  // Returning false for an anonymous node keeps the walk out of it; named nodes return true so
  // their children are visited too.
  bool enter(TSNode node) {
    if (!ts_node_is_named(node)) return false;
    std::string_view kind = node_kind(node);
    if (kind == "import_statement") {
      // One import statement can give several bindings, each its own record; the binding takes
      // effect at once, so only calls later in pre-order resolve through it.
      for (ModuleBinding& b : parse_import_statement(text(node))) {
        Reference& ref = emit(ReferenceKind::import, node);
        ref.name = b.bound_name;
        ref.receiver = ref.target_module = b.module;
        aliases[b.bound_name] = b.module;
      }
    } else if (kind == "import_from_statement") {
      for (NameBinding& b : parse_from_import(text(node), module.path)) {
        Reference& ref = emit(ReferenceKind::from_import, node);
        ref.name = b.bound_name;
        ref.receiver = ref.target_module = b.module;
        ref.target_name = b.imported_name;
        names[b.bound_name] = {b.module.str(), b.imported_name};
      }
    } else if (kind == "call") {
      // Only the callee is read here; argument calls get their own records when the walk reaches
      // them, so an outer call's record comes before its inner ones.
      call(ts_node_child_by_field_name(node, "function", 8));
    }
    return true;
  }
  void leave(TSNode) {}

  void call(TSNode callee) {
    // Broken code can leave a call without a function field, which gives no record.
    if (ts_node_is_null(callee)) return;
    std::string_view kind = node_kind(callee);
    // A plain-name call consults only from-import bindings: after "from .utils import build as b",
    // "b()" has target_name "build".
    if (kind == "identifier") {
      std::string name(trim_ws(text(callee)));
      Reference& ref = emit(ReferenceKind::call, callee);
      ref.name = name;
      if (auto found = names.find(name); found != names.end()) {
        ref.target_module = found->second.first;
        ref.target_name = found->second.second;
      } else {
        ref.target_name = name;
        ref.unresolved = true;
      }
    } else if (kind == "attribute") {
      // The length arguments are those of the field names, "object" and "attribute".
      TSNode object = ts_node_child_by_field_name(callee, "object", 6);
      TSNode attribute = ts_node_child_by_field_name(callee, "attribute", 9);
      std::string_view receiver;
      std::string_view name;
      bool identifier = false;
      // When either field is missing in an error tree, the trimmed callee text is split at its
      // last dot instead: "x.y.z" gives receiver "x.y" and name "z"; text without a dot gives no
      // record.
      if (!ts_node_is_null(object) && !ts_node_is_null(attribute)) {
        receiver = text(object);
        name = text(attribute);
        identifier = std::string_view(ts_node_type(object)) == "identifier";
      } else {
        std::string_view full = trim_ws(text(callee));
        std::size_t dot = full.rfind('.');
        if (dot == std::string_view::npos) return;
        receiver = full.substr(0, dot);
        name = full.substr(dot + 1);
      }
      Reference& ref = emit(ReferenceKind::attribute_call, callee);
      ref.name = std::string(name);
      ref.target_name = ref.name;
      // Resolves only when the receiver text equals a name bound by an import statement, e.g. "np"
      // after "import numpy as np".
      if (auto found = aliases.find(std::string(receiver)); found != aliases.end()) {
        ref.receiver = std::string(receiver);
        ref.target_module = found->second;
      } else {
        // Unbound: only an identifier receiver (or self, cls, super(), self.name, or a call
        // of a dotted name written "callee()") is kept, and no module.
        const bool call =
            !ts_node_is_null(object) && std::string_view(ts_node_type(object)) == "call";
        // Accepts "self." plus a single name of at most 128 bytes with no further dot, bracket,
        // space or backslash: "self.items" passes, "self.a.b" does not.
        const bool self_name =
            receiver.starts_with("self.") && receiver.size() <= 128 &&
            receiver.find_first_of(".()[] \t\r\n#\\", 5) == std::string_view::npos;
        if (call) {
          TSNode inner = ts_node_child_by_field_name(object, "function", 8);
          std::string_view callee_text = trim_ws(text(inner));
          // For "a.b(c).d()" the inner callee "a.b" is dotted, so the receiver becomes "a.b()"
          // with the arguments dropped; a leading digit, a doubled or edge dot, or other
          // punctuation rejects it.
          bool dotted = !callee_text.empty() && callee_text.size() <= 256 &&
                        callee_text.front() != '.' && callee_text.back() != '.' &&
                        callee_text.find("..") == std::string_view::npos &&
                        !(callee_text.front() >= '0' && callee_text.front() <= '9');
          for (char c : callee_text)
            dotted = dotted &&
                     (c == '.' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80);
          // A receiver that fails the test is left unset, but the record is still emitted.
          if (dotted) ref.receiver = std::string(callee_text) + "()";
        } else if (identifier || receiver == "self" || receiver == "cls" || receiver == "super()" ||
                   self_name) {
          ref.receiver = std::string(receiver);
        }
        // Every attribute call not bound through an import is marked unresolved, whether or not a
        // receiver was kept.
        ref.unresolved = true;
      }
    }
  }
};

// Fresh bindings for each module, so imports from one source never resolve calls in another.
std::vector<Reference> oracle_references(const ParsedModule& module) {
  Oracle oracle{module, {}, {}, {}};
  walk_tree(module.root(), oracle);
  return oracle.out;
}

// Each source is checked against both extract_references and extract_module, whose references must
// come out in the same order.
TEST(ReferenceOracle, WalkMatchesPerNodeLookups) {
  // The broken snippets put calls and imports where the grammar expects neither, testing the
  // fallback paths on error trees.
  const std::string sources[] = {
      "import numpy as np\nnp.array(x)\nfrom .utils import build as b\nb()\n",
      "a.b(c).d()\nmake()()\nhandlers[k]()\n(f)(x)\nf(g(h(1)), k=m.n(2))\n",
      "x = self.render(a.b.c(d)[0].e(), *args)\nobj.method(lambda: inner())(more())\n",
      "@app.route('/x', methods=get())\ndef view():\n    return render(t, **ctx)\n",
      "value = (a  # comment\n         .b  # another\n         .c(1))\n",
      "print(f'{fmt(x)!r:>{width(y)}}')\nimport os.path\nos.path.join(a, b)\npath.join(c)\n",
      "def f():\n    g()\n    from m import g\n    g()\nimport json as g\ng.dumps()\n",
      testing::kCurrentSyntaxModule,
      // Broken code: calls and imports in places the grammar does not expect.
      "f(\n",
      "a.(b)\n",
      "x.y.(\n",
      "foo(bar, import os)\nos.path()\n",
      "x = a.b(\nimport os\nos.c()\n",
      "call(1,\nfrom . import z\nz()\n",
      "a.b.c(\n  import q\n)\nq.r()\n",
      ")(\n",
      "f(x)(\nimport m\nm.n()\n",
      "obj.(x)()\n",
      "..x()\n",
      "a .\n b()\n",
  };
  for (const std::string& source : sources) {
    ParsedModule module = parse(source);
    // The facts of project resolution have no counterpart in the oracle.
    const auto call_sites = [](std::vector<Reference> refs) {
      // Project-resolution kinds come after attribute_call in the enum and have no oracle
      // counterpart.
      std::erase_if(refs,
                    [](const Reference& ref) { return ref.kind > ReferenceKind::attribute_call; });
      return refs;
    };
    EXPECT_EQ(call_sites(extract_references(module)), oracle_references(module)) << source;
    EXPECT_EQ(call_sites(extract_module(module).references), oracle_references(module)) << source;
  }
}

// The first node of `kind` in pre-order.
TSNode find_kind(TSNode root, std::string_view kind) {
  struct Finder {
    std::string_view kind;
    TSNode found{};
    bool enter(TSNode node) {
      // Keeps only the first match; once found, every enter returns false, so the walk descends no
      // further; the result is a null node if nothing matches.
      if (ts_node_is_null(found) && node_kind(node) == kind) found = node;
      return ts_node_is_null(found);
    }
    void leave(TSNode) {}
  } finder{kind};
  walk_tree(root, finder);
  return finder.found;
}

// Calls whose children the walk did not report are completed from their own nodes: when the walk
// leaves them, and before an import can change the bindings they resolve against.
TEST(ReferenceOracle, CallsCompletedFromTheirOwnNodes) {
  // Given to node_kinds_for for the whole test, so the reference it returns stays usable by every
  // collector.
  NodeKinds scratch;
  auto kinds_of = [&](const ParsedModule& module) -> const NodeKinds& {
    return node_kinds_for(ts_tree_language(module.tree.get()), scratch);
  };
  const std::string single_calls[] = {"f(x)\n", "a.b(x)\n", "h[k]()\n", "make()()\n",
                                      "(a).b .c(1)\n"};
  for (const std::string& source : single_calls) {
    ParsedModule module = parse(source);
    ReferenceCollector collector(module, kinds_of(module));
    TSNode call = find_kind(module.root(), "call");
    // Only the call node itself is handed over, never its children, so the collector must finish
    // the record from the node.
    EXPECT_TRUE(collector.visit(call, ts_node_symbol(call), 0));
    // Finishes the waiting call from its own node's fields.
    collector.leave_call();
    std::vector<Reference> expected = oracle_references(module);
    // The outer call's callee is itself a call and gives no record; the inner "make" call that the
    // oracle reports was never handed over.
    if (source == "make()()\n") expected.clear();  // only the outer call was handed over
    EXPECT_EQ(collector.out, expected) << source;
  }

  // An import reached while a call waits: the call resolves against the bindings before it.
  {
    // The call comes before the import, so x.y() must stay unresolved even though the import is
    // visited before the call is left.
    ParsedModule module = parse("x.y()\nimport x\n");
    ReferenceCollector collector(module, kinds_of(module));
    TSNode call = find_kind(module.root(), "call");
    TSNode import = find_kind(module.root(), "import_statement");
    collector.visit(call, ts_node_symbol(call), 0);
    collector.visit(import, ts_node_symbol(import), 0);
    collector.leave_call();
    EXPECT_EQ(collector.out, oracle_references(module));
  }

  // A call that yields no record, left after a call inside it was recorded.
  {
    // The outer callee is a subscript and gives no record; only the inner f() inside it is
    // recorded.
    ParsedModule module = parse("h[f()]()\n");
    ReferenceCollector collector(module, kinds_of(module));
    TSNode outer = find_kind(module.root(), "call");
    // Searching inside the outer call's function field skips the outer node, so the first call
    // found is f().
    TSNode inner = find_kind(ts_node_child_by_field_name(outer, "function", 8), "call");
    collector.visit(outer, ts_node_symbol(outer), 0);
    collector.visit(inner, ts_node_symbol(inner), 4);
    collector.leave_call();
    // Left innermost first; the count of 1 shows the outer call added nothing after the inner one
    // was recorded.
    collector.leave_call();
    EXPECT_EQ(collector.out, oracle_references(module));
    ASSERT_EQ(collector.out.size(), 1u);
    EXPECT_EQ(collector.out[0].name, "f");
  }
}

}  // namespace
}  // namespace velquorin
