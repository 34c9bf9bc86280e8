// Records the code that runs without a call expression: reads, writes and deletes of attributes
// (a property's accessors) and the special methods that operators, statements and builtins run.
// A parent that knows how its child is used (a call's callee, an assignment's target) records the
// child's use itself and claims it, so the walk passes over the child when it reaches it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "python/reference_collector.hpp"
#include "python/text_fast.hpp"

namespace velquorin {

namespace {

// One table row: the builtin's exact name, the special method it runs on its first argument, and
// an optional second one; handle_builtin_call looks rows up by exact name.
struct BuiltinUse {
  std::string_view builtin;
  std::string_view special;
  std::string_view also;  // a second special method the builtin runs, or empty
};

// Builtins that run a special method of their first argument.
constexpr std::array<BuiltinUse, 18> kBuiltinUses = {{
    {"len", "__len__", {}},
    {"iter", "__iter__", {}},
    {"next", "__next__", {}},
    // list() and tuple() ask a sized iterable for its length first.
    {"list", "__iter__", "__len__"},
    {"tuple", "__iter__", "__len__"},
    {"set", "__iter__", {}},
    {"frozenset", "__iter__", {}},
    {"sorted", "__iter__", {}},
    {"enumerate", "__iter__", {}},
    {"dict", "__iter__", "__getitem__"},
    {"str", "__str__", {}},
    {"print", "__str__", {}},
    {"format", "__str__", {}},
    {"repr", "__repr__", {}},
    {"ascii", "__repr__", {}},
    {"bool", "__bool__", {}},
    {"hash", "__hash__", {}},
    {"reversed", "__reversed__", {}},
}};

// The special method of the left operand that a binary operator runs.
std::string_view binary_special(std::string_view op) {
  // Thirteen operator texts paired with the left operand's special method. The caller trims the
  // operator text before the lookup.
  static constexpr std::pair<std::string_view, std::string_view> kOperators[] = {
      {"+", "__add__"},       {"-", "__sub__"}, {"*", "__mul__"},  {"/", "__truediv__"},
      {"//", "__floordiv__"}, {"%", "__mod__"}, {"**", "__pow__"}, {"@", "__matmul__"},
      {"&", "__and__"},       {"|", "__or__"},  {"^", "__xor__"},  {"<<", "__lshift__"},
      {">>", "__rshift__"},
  };
  for (const auto& [text, special] : kOperators)
    if (text == op) return special;
  // Any other operator text, such as a comparison or boolean operator, gives an empty view, and
  // the caller then records nothing.
  return {};
}

}  // namespace

// The node's byte span and symbol are stored so that the walk skips this node when it reaches it;
// handle_target claims assignment and delete targets before it records their write or delete use.
void ReferenceCollector::claim(TSNode node) {
  claims.push_back(Claim{ts_node_start_byte(node), ts_node_end_byte(node), ts_node_symbol(node)});
}

// A match needs the same start, end and symbol. A matched claim is removed, so it suppresses
// exactly one visit.
bool ReferenceCollector::claimed(TSNode node, TSSymbol symbol) {
  if (claims.empty()) return false;
  const std::uint32_t start = ts_node_start_byte(node);
  const std::uint32_t end = ts_node_end_byte(node);
  bool found = false;
  // Claims that the walk has passed are dropped on the way.
  std::erase_if(claims, [&](const Claim& claim) {
    if (claim.start == start && claim.end == end && claim.symbol == symbol) {
      found = true;
      return true;
    }
    // Claims that end at or before this node's start cannot match any later node of the pre-order
    // walk, so they are dropped too. For example, a claim over [10, 20) is dropped on reaching a
    // node that starts at byte 20.
    return claim.end <= start;
  });
  return found;
}

// Returns false when the operand's text begins with a module alias, and the caller then records
// nothing. Otherwise it returns true and, unless the text is empty, sets `out` to the single
// shared copy of that text.
bool ReferenceCollector::operand_text(TSNode operand, std::optional<SharedText>& out) {
  // Names and attributes are looked up as they stand in the source, without a copy.
  const TSSymbol symbol = ts_node_symbol(operand);
  std::string owned;
  std::string_view text;
  if (symbol == kinds.identifier || symbol == kinds.attribute) {
    text = dotted_text(operand);
  } else {
    // `owned` keeps the value_text result alive while `text` views it.
    owned = value_text(operand);
    text = owned;
  }
  if (text.empty()) return true;
  // Texts ending in "()" skip the alias check. For example, "m.f()" is still recorded even when m
  // is a module alias.
  if (!text.ends_with("()")) {
    // A module's attributes are plain values: no property or special method runs for them.
    const std::string_view head = text.substr(0, text.find('.'));
    // The alias_lengths lookup is a cheap filter by size before the lookup by name.
    if (alias_lengths.contains(head.size()) && module_aliases.contains(head)) return false;
  }
  // Each distinct text is interned once, so equal texts share one SharedText. repeated_use relies
  // on this to compare receivers by identity.
  auto found = operand_texts.find(text);
  if (found == operand_texts.end()) {
    SharedText shared(text);
    found = operand_texts.emplace(std::string(text), std::move(shared)).first;
  }
  out = found->second;
  return true;
}

// Scopes are pushed in nesting order, so only the innermost one can have ended. Every scope that
// ends at or before `start` is popped.
void ReferenceCollector::leave_scopes(std::uint32_t start) {
  while (!use_scopes.empty() && use_scopes.back().end <= start)
    use_scopes.pop_back();
}

// Returns true when the same kind, name and receiver were already recorded in the innermost open
// function or class. This makes such a use recorded once per body. It records the key as a side
// effect.
bool ReferenceCollector::repeated_use(ReferenceKind kind, std::string_view name,
                                      const SharedText& receiver, TSNode at) {
  // Only receivers that keep their value through a definition: self and its attributes, or
  // none; a local may be bound to another class further down.
  const std::string_view text = receiver.view();
  // "self" and "self.items" pass this check. "self.get()" and "other" return false, are never
  // deduplicated and are recorded at every occurrence.
  if (!text.empty() && text != "self" && !(text.starts_with("self.") && !text.ends_with(")")))
    return false;
  leave_scopes(ts_node_start_byte(at));
  // The module-level scope ends at UINT32_MAX, so leave_scopes never pops it.
  if (use_scopes.empty()) use_scopes.push_back(UseScope{UINT32_MAX, false, {}});
  // Operand texts are shared by content, so the text's address stands for the receiver.
  const std::uint64_t key = (std::hash<std::string_view>{}(name)*31 +
                             reinterpret_cast<std::uintptr_t>(receiver.identity())) *
                                31 +
                            static_cast<std::uint64_t>(kind);
  // insert reports false in `.second` when the key was already present, which means the use is a
  // repeat.
  return !use_scopes.back().seen.insert(key).second;
}

// Records a special_use named after the special method at `at`. `at` is the expression or
// statement that runs the method, not the operand. Null operands, module-alias operands and
// operands with empty text record nothing.
void ReferenceCollector::add_special(std::string_view name, TSNode operand, TSNode at) {
  if (ts_node_is_null(operand)) return;
  std::optional<SharedText> receiver;
  if (!operand_text(operand, receiver) || !receiver) return;
  if (repeated_use(ReferenceKind::special_use, name, *receiver, at)) return;
  Reference& ref = append(ReferenceKind::special_use, at);
  ref.name = std::string(name);
  ref.receiver = std::move(receiver);
}

// Unlike add_special, an operand with empty text still records a use, with no receiver.
void ReferenceCollector::add_attribute_use(ReferenceKind kind, TSNode object, TSNode attribute,
                                           TSNode at) {
  if (ts_node_is_null(object) || ts_node_is_null(attribute)) return;
  std::optional<SharedText> receiver;
  if (!operand_text(object, receiver)) return;
  const std::string_view name = trim_fast(text(attribute));
  // An absent receiver takes part in deduplication as an empty SharedText, which passes
  // repeated_use's receiver check.
  if (repeated_use(kind, name, receiver.value_or(SharedText()), at)) return;
  Reference& ref = append(kind, at);
  ref.name = std::string(name);
  ref.receiver = std::move(receiver);
}

// Records how a target is written or deleted, and claims attribute and subscript targets so the
// walk does not add a plain read for them. `read` adds the read first; an augmented assignment
// reads before it writes. For example, `self.n += 1` gives a read of n and then a write of n on
// self.
void ReferenceCollector::handle_target(TSNode target, ReferenceKind attribute_kind, bool read,
                                       int depth) {
  const TSSymbol symbol = ts_node_symbol(target);
  if (symbol == kinds.attribute) {
    claim(target);
    const TSNode object = ts_node_child_by_field_id(target, kinds.object_field);
    const TSNode attribute = ts_node_child_by_field_id(target, kinds.attribute_field);
    if (read) add_attribute_use(ReferenceKind::attribute_read, object, attribute, target);
    add_attribute_use(attribute_kind, object, attribute, target);
  } else if (symbol == kinds.subscript) {
    claim(target);
    const TSNode value = ts_node_child_by_field_id(target, kinds.value_field);
    if (read) add_special("__getitem__", value, target);
    // A delete target runs __delitem__; every other kind runs __setitem__. For example, `del a[i]`
    // records a.__delitem__.
    add_special(attribute_kind == ReferenceKind::attribute_delete ? "__delitem__" : "__setitem__",
                value, target);
  } else if ((symbol == kinds.pattern_list || symbol == kinds.tuple_pattern ||
              symbol == kinds.expression_list) &&
             depth < 8) {
    // Unpacking targets recurse into each element, up to depth 8 and 64 elements per level. Bare
    // names fall through and record nothing.
    const std::uint32_t count = ts_node_named_child_count(target);
    for (std::uint32_t i = 0; i < count && i < 64; ++i)
      handle_target(ts_node_named_child(target, i), attribute_kind, read, depth + 1);
  }
}

// Only the first argument counts. For example, list(xs) records xs.__iter__ and then xs.__len__ at
// the call. A keyword or *splat first argument records nothing.
void ReferenceCollector::handle_builtin_call(TSNode call, std::string_view name) {
  const auto use = std::find_if(kBuiltinUses.begin(), kBuiltinUses.end(),
                                [&](const BuiltinUse& use) { return use.builtin == name; });
  if (use == kBuiltinUses.end()) return;
  const TSNode arguments = ts_node_child_by_field_id(call, kinds.arguments_field);
  if (ts_node_is_null(arguments) || ts_node_named_child_count(arguments) == 0) return;
  const TSNode first = ts_node_named_child(arguments, 0);
  const TSSymbol symbol = ts_node_symbol(first);
  if (symbol == kinds.keyword_argument || symbol == kinds.list_splat) return;
  add_special(use->special, first, call);
  if (!use->also.empty()) add_special(use->also, first, call);
}

// Definitions open a use scope and other node kinds record their uses. Attribute and subscript
// nodes already claimed as targets are skipped.
void ReferenceCollector::handle_use(TSNode node, TSSymbol symbol) {
  if (symbol == kinds.function_definition || symbol == kinds.class_definition) {
    leave_scopes(ts_node_start_byte(node));
    // Finished scopes are popped before the push so the stack stays nested. The flag is true only
    // for function definitions.
    use_scopes.push_back(UseScope{ts_node_end_byte(node), symbol == kinds.function_definition, {}});
  } else if (symbol == kinds.attribute) {
    if (claimed(node, symbol)) return;
    // The object comes first and the attribute's name last; comments may lie between.
    const std::uint32_t named = ts_node_named_child_count(node);
    // Needs at least two named children. If the last one is an identifier it is the name, and
    // comments between the parts are passed over; otherwise the field lookups below are used.
    const TSNode object = named >= 2 ? ts_node_named_child(node, 0) : TSNode{};
    const TSNode attribute = named >= 2 ? ts_node_named_child(node, named - 1) : TSNode{};
    if (!ts_node_is_null(attribute) && ts_node_symbol(attribute) == kinds.identifier) {
      add_attribute_use(ReferenceKind::attribute_read, object, attribute, node);
    } else {
      add_attribute_use(ReferenceKind::attribute_read,
                        ts_node_child_by_field_id(node, kinds.object_field),
                        ts_node_child_by_field_id(node, kinds.attribute_field), node);
    }
  } else if (symbol == kinds.subscript) {
    if (claimed(node, symbol)) return;
    // A subscript that is not an assignment target reads its value through __getitem__.
    add_special("__getitem__", ts_node_child_by_field_id(node, kinds.value_field), node);
  } else if (symbol == kinds.augmented_assignment) {
    const TSNode left = ts_node_child_by_field_id(node, kinds.left_field);
    // Reads and then writes the target of `x op= y`.
    if (!ts_node_is_null(left)) handle_target(left, ReferenceKind::attribute_write, true);
  } else if (symbol == kinds.delete_statement) {
    const std::uint32_t count = ts_node_named_child_count(node);
    // Each deleted item is a delete target, with no read.
    for (std::uint32_t i = 0; i < count; ++i)
      handle_target(ts_node_named_child(node, i), ReferenceKind::attribute_delete, false);
  } else if (symbol == kinds.for_statement || symbol == kinds.for_in_clause) {
    // Both for loops and comprehension clauses iterate their right-hand value.
    add_special("__iter__", ts_node_child_by_field_id(node, kinds.right_field), node);
  } else if (symbol == kinds.list_splat) {
    // `*x` inside an expression iterates x.
    if (ts_node_named_child_count(node) > 0)
      add_special("__iter__", ts_node_named_child(node, 0), node);
  } else if (symbol == kinds.comparison_operator) {
    // Operands and operators alternate: `a in b` runs b.__contains__, `a == b` a.__eq__.
    const std::uint32_t count = ts_node_child_count(node);
    TSNode previous{};
    for (std::uint32_t i = 0; i < count && i < 64; ++i) {
      const TSNode child = ts_node_child(node, i);
      const TSSymbol op = ts_node_symbol(child);
      if (ts_node_is_named(child)) {
        previous = child;
      } else if ((op == kinds.in_operator || op == kinds.not_in_operator) && i + 1 < count) {
        // `in` runs the method of the operand that follows it.
        add_special("__contains__", ts_node_child(node, i + 1), node);
      } else if ((op == kinds.equal_operator || op == kinds.not_equal_operator) &&
                 !ts_node_is_null(previous)) {
        add_special(op == kinds.equal_operator ? "__eq__" : "__ne__", previous, node);
      }
    }
  } else if (symbol == kinds.binary_operator) {
    const TSNode left = ts_node_child_by_field_id(node, kinds.left_field);
    const TSNode op = ts_node_child_by_field_id(node, kinds.operator_field);
    if (ts_node_is_null(left) || ts_node_is_null(op)) return;
    // A string literal on the left of % is printf-style formatting, not __mod__.
    if (ts_node_symbol(op) == kinds.percent_operator && ts_node_symbol(left) == kinds.string) {
      // printf-style formatting: each value's __repr__ for %r, else its __str__.
      const std::string_view format = text(left);
      const std::string_view special =
          format.find("%r") != std::string_view::npos ? "__repr__" : "__str__";
      const TSNode right = ts_node_child_by_field_id(node, kinds.right_field);
      if (ts_node_is_null(right)) return;
      // A right side that is not a tuple is one value.
      if (ts_node_symbol(right) != kinds.tuple) {
        add_special(special, right, node);
        return;
      }
      const std::uint32_t count = ts_node_named_child_count(right);
      // Each tuple element is formatted, up to 64 of them.
      for (std::uint32_t i = 0; i < count && i < 64; ++i)
        add_special(special, ts_node_named_child(right, i), node);
      return;
    }
    // For example, `x @ y` records x.__matmul__. Operators missing from the table record nothing.
    const std::string_view special = binary_special(trim_fast(text(op)));
    if (!special.empty()) add_special(special, left, node);
  } else if (symbol == kinds.not_operator) {
    add_special("__bool__", ts_node_child_by_field_id(node, kinds.argument_field), node);
  } else if (symbol == kinds.if_statement || symbol == kinds.elif_clause ||
             symbol == kinds.while_statement) {
    const TSNode condition = ts_node_child_by_field_id(node, kinds.condition_field);
    // Only a bare name or attribute as the condition records __bool__; other condition forms
    // record nothing here.
    if (!ts_node_is_null(condition) && (ts_node_symbol(condition) == kinds.identifier ||
                                        ts_node_symbol(condition) == kinds.attribute))
      add_special("__bool__", condition, node);
  } else if (symbol == kinds.interpolation) {
    const TSNode conversion = ts_node_child_by_field_id(node, kinds.type_conversion_field);
    // No conversion, or "!s", gives __str__. Any other conversion, such as "!r" in f"{x!r}", gives
    // __repr__.
    const bool repr = !ts_node_is_null(conversion) && text(conversion) != "!s";
    add_special(repr ? "__repr__" : "__str__",
                ts_node_child_by_field_id(node, kinds.expression_field), node);
  } else if (symbol == kinds.with_item) {
    TSNode value = ts_node_child_by_field_id(node, kinds.value_field);
    // `with x as y` holds x inside an as-pattern.
    if (!ts_node_is_null(value) && ts_node_symbol(value) != kinds.identifier &&
        ts_node_symbol(value) != kinds.attribute && ts_node_symbol(value) != kinds.call &&
        ts_node_named_child_count(value) > 0)
      value = ts_node_named_child(value, 0);
    // add_special ignores a null value.
    add_special("__enter__", value, node);
  }
}

}  // namespace velquorin
