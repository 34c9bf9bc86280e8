// Finds the functions, methods and classes of a parsed module, with their headers, signatures,
// body fingerprints, line spans and complexity counters.
#include "python/symbols/extract_symbols.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "core/text.hpp"
#include "python/symbols/fingerprint.hpp"
#include "python/symbols/metrics.hpp"
#include "python/symbols/signature.hpp"
#include "python/symbols/tree_walk.hpp"

namespace velquorin {

namespace {

// The text of the definition's first named "identifier" child, if any.
std::optional<std::string_view> definition_name(std::string_view source, TSNode definition) {
  TSTreeCursor cursor = ts_tree_cursor_new(definition);
  std::optional<std::string_view> name;
  if (ts_tree_cursor_goto_first_child(&cursor)) {
    do {
      TSNode child = ts_tree_cursor_current_node(&cursor);
      if (ts_node_is_named(child) && node_kind(child) == "identifier") {
        name = node_text(source, child);
        break;
      }
    } while (ts_tree_cursor_goto_next_sibling(&cursor));
  }
  ts_tree_cursor_delete(&cursor);
  return name;
}

// The definition's own ":" token: the last anonymous ":" child before the body.
std::optional<TSNode> header_colon(TSNode definition, TSNode body) {
  TSTreeCursor cursor = ts_tree_cursor_new(definition);
  std::optional<TSNode> colon;
  if (ts_tree_cursor_goto_first_child(&cursor)) {
    do {
      TSNode child = ts_tree_cursor_current_node(&cursor);
      if (ts_node_eq(child, body)) break;
      if (!ts_node_is_named(child) && node_kind(child) == ":") colon = child;
    } while (ts_tree_cursor_goto_next_sibling(&cursor));
  }
  ts_tree_cursor_delete(&cursor);
  return colon;
}

// The declaration header: from the definition's start through its own ":" token, so comments
// after the colon stay out; without that token, the definition's first line.
std::string_view declaration_header(std::string_view source, TSNode definition) {
  std::string_view text = node_text(source, definition);
  TSNode body = ts_node_child_by_field_name(definition, "body", 4);
  if (!ts_node_is_null(body)) {
    if (std::optional<TSNode> colon = header_colon(definition, body)) {
      std::size_t end = ts_node_end_byte(*colon);
      std::size_t start = ts_node_start_byte(definition);
      if (end >= start && end - start <= text.size()) return trim_ws(text.substr(0, end - start));
    }
  }
  std::string_view first_line = text.substr(0, text.find('\n'));
  if (!first_line.empty() && first_line.back() == '\r') first_line.remove_suffix(1);
  return trim_ws(first_line);
}

struct SymbolCollector {
  const ParsedModule& module;
  std::string_view source;
  std::vector<PythonSymbol> symbols;

  struct Level {
    std::uint32_t function_depth = 0;
    std::size_t class_count = 0;  // enclosing classes: the first entries of `class_names`
  };
  std::vector<Level> levels;  // state of the nodes on the current path
  std::vector<std::string_view> class_names;

  PythonSymbol& emit(TSNode node, std::string_view name, std::size_t class_count, SymbolKind kind) {
    PythonSymbol symbol;
    symbol.path = module.path;
    for (std::size_t i = 0; i < class_count; ++i) {
      symbol.qualified_name += class_names[i];
      symbol.qualified_name += '.';
    }
    symbol.qualified_name += name;
    symbol.kind = kind;
    symbol.signature_text = std::string(declaration_header(source, node));
    symbol.start_line = std::uint64_t{ts_node_start_point(node).row} + 1;
    symbol.end_line = std::uint64_t{ts_node_end_point(node).row} + 1;
    symbol.metrics = compute_metrics(node, symbol.end_line - symbol.start_line + 1);
    symbols.push_back(std::move(symbol));
    return symbols.back();
  }

  void emit_function(TSNode node, std::string_view name, std::size_t class_count) {
    PythonSymbol& symbol =
        emit(node, name, class_count, class_count > 0 ? SymbolKind::method : SymbolKind::function);
    symbol.signature = parse_signature(symbol.signature_text);
    TSNode body = ts_node_child_by_field_name(node, "body", 4);
    symbol.body_hash = ts_node_is_null(body)
                           ? fingerprint_hash(node_text(source, node))
                           : fingerprint_hash(structural_fingerprint(source, body));
  }

  void emit_class(TSNode node, std::string_view name, std::size_t class_count) {
    PythonSymbol& symbol = emit(node, name, class_count, SymbolKind::class_);
    symbol.body_hash = fingerprint_hash(class_fingerprint(source, node));
  }

  bool enter(TSNode node) {
    if (!ts_node_is_named(node)) return false;
    Level level = levels.empty() ? Level{} : levels.back();
    std::string_view kind = node_kind(node);
    if (kind == "function_definition") {
      if (level.function_depth == 0) {
        if (std::optional<std::string_view> name = definition_name(source, node))
          emit_function(node, *name, level.class_count);
      }
      ++level.function_depth;
    } else if (kind == "class_definition") {
      if (level.function_depth > 0) return false;
      if (std::optional<std::string_view> name = definition_name(source, node)) {
        emit_class(node, *name, level.class_count);
        class_names.resize(level.class_count);
        class_names.push_back(*name);
        ++level.class_count;
      }
    }
    levels.push_back(level);
    return true;
  }

  void leave(TSNode) { levels.pop_back(); }
};

}  // namespace

std::vector<PythonSymbol> extract_symbols(const ParsedModule& module) {
  SymbolCollector collector{module, module.source, {}, {}, {}};
  walk_tree(module.root(), collector);
  return std::move(collector.symbols);
}

}  // namespace velquorin
