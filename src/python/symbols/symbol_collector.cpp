// Symbol collection during the module walk: finds definitions with their names and headers,
// counts complexity per open symbol (a symbol's counts flow into its enclosing symbol when it
// closes), streams function bodies into their hash and cuts nested definitions out of classes.
#include "python/symbols/symbol_collector.hpp"

#include <algorithm>
#include <optional>

#include "python/symbols/extract_symbols.hpp"
#include "python/symbols/fingerprint.hpp"
#include "python/symbols/signature.hpp"
#include "python/symbols/tree_walk.hpp"
#include "python/text_fast.hpp"

namespace velquorin {

namespace {

// What a definition's own children tell: its name (the first named "identifier" child) and its
// header's ":" token (the last anonymous ":" child before the body).
struct DefinitionParts {
  // Views into the source text, so valid only while the module's source is.
  std::optional<std::string_view> name;
  std::optional<TSNode> colon;
};

// Walks only the direct children, reusing the collector's cursor by resetting it onto
// `definition`. It stops once the name is found and the body has been passed.
DefinitionParts definition_parts(TSTreeCursor& cursor, const NodeKinds& kinds,
                                 std::string_view source, TSNode definition, TSNode body) {
  DefinitionParts parts;
  // With no body node, no ":" is ever recorded, so the header falls back to the first line.
  bool body_reached = ts_node_is_null(body);
  ts_tree_cursor_reset(&cursor, definition);
  if (!ts_tree_cursor_goto_first_child(&cursor)) return parts;
  do {
    TSNode child = ts_tree_cursor_current_node(&cursor);
    if (!body_reached && ts_node_eq(child, body)) body_reached = true;
    const KindInfo& kind = kinds.info(ts_node_symbol(child));
    const bool named = ts_node_is_named(child);
    if (!parts.name && named && (kind.flags & kKindIdentifierName))
      parts.name = node_text(source, child);
    // Each later ":" before the body overwrites the earlier one, so the last one wins.
    if (!body_reached && !named && (kind.flags & kKindColonName)) parts.colon = child;
    if (parts.name && body_reached) break;
  } while (ts_tree_cursor_goto_next_sibling(&cursor));
  return parts;
}

// The declaration header: from the definition's start through its own ":" token, so comments
// after the colon stay out; without that token, the definition's first line.
std::string_view declaration_header(std::string_view source, TSNode definition,
                                    std::optional<TSNode> colon) {
  std::string_view text = node_text(source, definition);
  if (colon) {
    std::size_t end = ts_node_end_byte(*colon);
    std::size_t start = ts_node_start_byte(definition);
    // A colon whose end lies outside the definition's text is ignored, and the first line is used
    // instead.
    if (end >= start && end - start <= text.size()) return trim_fast(text.substr(0, end - start));
  }
  std::string_view first_line = text.substr(0, text.find('\n'));
  // Drops the carriage return of CRLF line endings.
  if (!first_line.empty() && first_line.back() == '\r') first_line.remove_suffix(1);
  return trim_fast(first_line);
}

enum class PropertyRole { none, property, accessor };

// Whether `definition`, named `name` and decorated by `decorated` when that is its own wrapper, is
// a property (@property) or extends the property of its name (@NAME.setter, .deleter, .getter).
PropertyRole property_role(const NodeKinds& kinds, std::string_view source, TSNode decorated,
                           TSNode definition, std::string_view name) {
  if (ts_node_is_null(decorated)) return PropertyRole::none;
  // `decorated` counts only when `definition` is its definition field. Otherwise the decorators
  // belong to some other definition.
  if (!ts_node_eq(ts_node_child_by_field_id(decorated, kinds.definition_field), definition))
    return PropertyRole::none;
  PropertyRole role = PropertyRole::none;
  const std::uint32_t count = ts_node_named_child_count(decorated);
  for (std::uint32_t i = 0; i < count; ++i) {
    TSNode decorator = ts_node_named_child(decorated, i);
    if (ts_node_symbol(decorator) != kinds.decorator || ts_node_named_child_count(decorator) == 0)
      continue;
    // The decorator's first named child is its expression, such as "property" or "x.setter".
    const std::string_view text = node_text(source, ts_node_named_child(decorator, 0));
    if (text == "property") role = PropertyRole::property;
    // For name "x", "x.setter" leaves ".setter" and matches, while "xy.setter" leaves "y.setter"
    // and does not. An accessor returns at once, so it outranks @property.
    if (text.size() > name.size() && text.substr(0, name.size()) == name) {
      const std::string_view accessor = text.substr(name.size());
      if (accessor == ".setter" || accessor == ".deleter" || accessor == ".getter")
        return PropertyRole::accessor;
    }
  }
  return role;
}

}  // namespace

// The cursor starts at the root and is reset onto each definition by definition_parts. The
// destructor frees it.
SymbolCollector::SymbolCollector(const ParsedModule& module, const NodeKinds& kinds)
    : module(module),
      source(module.source),
      kinds(kinds),
      children_cursor(ts_tree_cursor_new(module.root())) {}

SymbolCollector::~SymbolCollector() {
  ts_tree_cursor_delete(&children_cursor);
}

// Clearing `pending_body` means a body starts only once. `body_written` stops close_symbol from
// fingerprinting it again. The role bit marks the node whose leaving ends the body.
void SymbolCollector::start_body(std::uint16_t& roles) {
  pending_body = nullptr;
  open_symbols.back().body_written = true;
  hash.reset();
  writing = true;
  roles |= kRoleBodyRoot;
}

void SymbolCollector::enter_definition(const TSNode& node, const KindInfo& kind,
                                       std::uint16_t& roles) {
  const bool function = kind.flags & kKindFunctionDefinition;
  // The counter and role bit record a class inside a function, so the part of the walk the bit
  // marks can be undone when that class is left.
  if (!function && function_depth > 0) {
    // Classes inside functions are not symbols, and neither is anything inside them.
    ++stopped;
    roles |= kRoleStopped;
    return;
  }
  if (function) {
    ++function_depth;
    roles |= kRoleFunctionDepth;
    // Functions nested in functions only raise the depth. They are not symbols, and their text
    // falls within the outer body's fingerprint.
    if (function_depth > 1) return;
  }
  TSNode body = ts_node_child_by_field_id(node, kinds.body_field);
  DefinitionParts parts = definition_parts(children_cursor, kinds, source, node, body);
  // A definition with no name child opens no symbol. A function's depth has still been raised by
  // this point.
  if (!parts.name) return;
  std::string_view header = declaration_header(source, node, parts.colon);
  if (function) {
    PythonSymbol& symbol =
        open_symbol(node, *parts.name, header,
                    class_owners.empty() ? SymbolKind::function : SymbolKind::method, body);
    symbol.signature = parse_signature(symbol.signature_text);
    if (!class_properties.empty()) keep_property_header(node, *parts.name);
    // With no body node, the whole definition text is hashed at once.
    if (ts_node_is_null(body)) {
      symbol.body_hash = fingerprint_hash(node_text(source, node));
    } else {
      // The walk hashes the body when it reaches the node with this id.
      pending_body = body.id;
    }
    roles |= kRoleFunctionSymbol;
  } else {
    open_symbol(node, *parts.name, header, SymbolKind::class_, body);
    // Nested owners chain: class B inside class A gives its members the owner "A.B".
    class_owners.push_back(
        member_owner(class_owners.empty() ? SharedText() : class_owners.back(), *parts.name));
    class_properties.emplace_back();
    // Records where this class's cut ranges start in the shared vector, so the ranges of classes
    // nested in it stack after its own.
    scans.push_back(ClassScan{{}, ranges.size()});
    roles |= kRoleClassSymbol;
  }
}

PythonSymbol& SymbolCollector::open_symbol(TSNode node, std::string_view name,
                                           std::string_view header, SymbolKind kind, TSNode body) {
  // The returned reference lasts only until the next symbol is added.
  PythonSymbol& symbol = symbols.emplace_back();
  symbol.path = module.path;
  symbol.qualified_name =
      QualifiedName(class_owners.empty() ? SharedText() : class_owners.back(), std::string(name));
  symbol.kind = kind;
  symbol.signature_text = std::string(header);
  // Tree-sitter rows count from 0, and symbol lines count from 1.
  symbol.start_line = std::uint64_t{ts_node_start_point(node).row} + 1;
  symbol.end_line = std::uint64_t{ts_node_end_point(node).row} + 1;

  OpenSymbol& open = open_symbols.emplace_back();
  open.index = symbols.size() - 1;
  open.body = body;
  open.start_byte = ts_node_start_byte(node);
  open.end_byte = ts_node_end_byte(node);
  // Nesting is measured from the depth at which the symbol opens.
  open.base_depth = raise_depth;
  open.deepest = raise_depth;
  return symbol;
}

void SymbolCollector::finish_body() {
  writing = false;
  symbols[open_symbols.back().index].body_hash = hash.finish();
}

void SymbolCollector::close_symbol(std::uint16_t roles) {
  OpenSymbol open = std::move(open_symbols.back());
  open_symbols.pop_back();
  PythonSymbol& symbol = symbols[open.index];

  ComplexityMetrics metrics = open.counts;
  metrics.lines = symbol.end_line - symbol.start_line + 1;
  metrics.nesting = open.deepest - open.base_depth;
  symbol.metrics = metrics;
  // The closed symbol's counts and deepest depth carry into the symbol enclosing it.
  if (!open_symbols.empty()) {
    OpenSymbol& outer = open_symbols.back();
    add_node_counts(outer.counts, open.counts);
    outer.deepest = std::max(outer.deepest, open.deepest);
  }

  if (roles & kRoleFunctionSymbol) {
    // A body that the walk never reached would still be fingerprinted on its own.
    if (!ts_node_is_null(open.body) && !open.body_written)
      symbol.body_hash = fingerprint_hash(structural_fingerprint(source, open.body));
    // The accessor's own header is hashed along with its body, because its signature text now
    // shows the property's header.
    if (!open.accessor_header.empty())
      symbol.body_hash = fingerprint_hash(open.accessor_header + "\n" + symbol.body_hash);
    // Cleared in case the walk never reached this body.
    pending_body = nullptr;
  } else {
    const std::size_t begin = scans.back().ranges_begin;
    // Hashes the class text minus its nested definitions, then trims `ranges` back to `begin` so
    // the enclosing class's ranges remain.
    sort_ranges(ranges.data() + begin, ranges.data() + ranges.size());
    HashSink class_hash;
    write_class_text(class_hash, source, open.start_byte, open.end_byte, ranges.data() + begin,
                     ranges.size() - begin);
    symbol.body_hash = class_hash.finish();
    ranges.resize(begin);
    scans.pop_back();
    class_owners.pop_back();
    class_properties.pop_back();
  }
}

void SymbolCollector::keep_property_header(TSNode node, std::string_view name) {
  auto& properties = class_properties.back();
  // The symbol opened just before this call.
  const std::size_t index = symbols.size() - 1;
  const auto known = properties.find(name);
  switch (property_role(kinds, source, decorated, node, name)) {
    case PropertyRole::accessor:
      if (known == properties.end()) break;
      // For @property def x followed by @x.setter def x, the setter shows the property's header
      // and signature and keeps its own header for the hash. Pointing the entry at the setter lets
      // a later .deleter copy from it.
      open_symbols.back().accessor_header = std::move(symbols[index].signature_text);
      symbols[index].signature_text = symbols[known->second].signature_text;
      symbols[index].signature = symbols[known->second].signature;
      known->second = index;
      return;
    case PropertyRole::property:
      // A newer @property of the same name replaces the older one.
      properties.insert_or_assign(std::string(name), index);
      return;
    case PropertyRole::none:
      break;
  }
  // Any other definition of the name replaces the property.
  if (known != properties.end()) properties.erase(known);
}

}  // namespace velquorin
