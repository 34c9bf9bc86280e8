// Builds the per-grammar table of node kind facts used by symbol and reference extraction.
#include "python/node_kinds.hpp"

#include <cstring>

#include "python/parsed_module.hpp"

namespace velquorin {

namespace {

KindInfo classify(const TSLanguage* language, TSSymbol symbol) {
  KindInfo info;
  const char* raw_name = ts_language_symbol_name(language, symbol);
  if (raw_name == nullptr) return info;
  std::string_view name = raw_name;
  info.name = name;
  // Every symbol that the runtime reports for a node is visible, so "regular" means named.
  if (ts_language_symbol_type(language, symbol) == TSSymbolTypeRegular) info.flags |= kKindNamed;
  if (name == "comment") info.flags |= kKindComment;
  if (name == "function_definition") info.flags |= kKindFunctionDefinition;
  if (name == "class_definition") info.flags |= kKindClassDefinition;
  if (name == "decorated_definition") info.flags |= kKindDecoratedDefinition;
  if (name == "identifier") info.flags |= kKindIdentifierName;
  if (name == ":") info.flags |= kKindColonName;
  if (name == "if_statement" || name == "for_statement" || name == "while_statement" ||
      name == "try_statement" || name == "with_statement" || name == "match_statement" ||
      name == "case_clause" || name == "except_clause" || name == "except_group_clause") {
    info.flags |= kKindRaisesNesting;
  }
  if (name == "if_statement" || name == "conditional_expression") {
    info.counter = MetricCounter::branches;
  } else if (name == "for_statement" || name == "while_statement") {
    info.counter = MetricCounter::loops;
  } else if (name == "boolean_operator") {
    info.counter = MetricCounter::bool_ops;
  } else if (name == "except_clause" || name == "except_group_clause") {
    info.counter = MetricCounter::exceptions;
  } else if (name == "match_statement") {
    info.counter = MetricCounter::match;
  } else if (name == "with_statement") {
    info.counter = MetricCounter::with;
  }
  return info;
}

TSSymbol named_symbol(const TSLanguage* language, const char* name) {
  return ts_language_symbol_for_name(language, name, static_cast<uint32_t>(std::strlen(name)),
                                     true);
}

TSFieldId field(const TSLanguage* language, const char* name) {
  return ts_language_field_id_for_name(language, name, static_cast<uint32_t>(std::strlen(name)));
}

}  // namespace

NodeKinds make_node_kinds(const TSLanguage* language) {
  NodeKinds kinds;
  kinds.language = language;
  if (language == nullptr) return kinds;
  const std::uint32_t count = ts_language_symbol_count(language);
  kinds.by_symbol.reserve(count);
  for (std::uint32_t symbol = 0; symbol < count; ++symbol)
    kinds.by_symbol.push_back(classify(language, static_cast<TSSymbol>(symbol)));
  kinds.error = classify(language, kErrorSymbol);
  kinds.error_repeat = classify(language, kErrorRepeatSymbol);

  kinds.call = named_symbol(language, "call");
  kinds.import_statement = named_symbol(language, "import_statement");
  kinds.import_from_statement = named_symbol(language, "import_from_statement");
  kinds.identifier = named_symbol(language, "identifier");
  kinds.attribute = named_symbol(language, "attribute");

  for (TSSymbol site : {kinds.call, kinds.import_statement, kinds.import_from_statement}) {
    if (site < kinds.by_symbol.size()) kinds.by_symbol[site].flags |= kKindReferenceSite;
  }

  kinds.padded_names = std::make_unique<char[]>((count + 2) * kPaddedNameSize);
  auto pad = [&](KindInfo& info, std::size_t slot) {
    if (info.name.size() > kPaddedNameSize) return;
    char* padded = kinds.padded_names.get() + slot * kPaddedNameSize;
    std::memcpy(padded, info.name.data(), info.name.size());
    info.padded_name = padded;
  };
  for (std::size_t i = 0; i < count; ++i)
    pad(kinds.by_symbol[i], i);
  pad(kinds.error, count);
  pad(kinds.error_repeat, count + 1);

  kinds.body_field = field(language, "body");
  kinds.function_field = field(language, "function");
  kinds.object_field = field(language, "object");
  kinds.attribute_field = field(language, "attribute");
  return kinds;
}

const NodeKinds& node_kinds_for(const TSLanguage* language, NodeKinds& scratch) {
  static const NodeKinds python = make_node_kinds(tree_sitter_python());
  if (language == python.language) return python;
  scratch = make_node_kinds(language);
  return scratch;
}

}  // namespace velquorin
