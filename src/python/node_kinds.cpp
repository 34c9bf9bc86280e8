// Builds the per-grammar table of node kind facts used by symbol and reference extraction.
#include "python/node_kinds.hpp"

#include <cstring>

#include "python/parsed_module.hpp"

namespace velquorin {

namespace {

// Every node kind that extraction keys on, with the facts it carries. Kinds without flags or
// counter are the reference sites and names that make_node_kinds looks up by exact symbol.
constexpr KeyedKind kKeyedKinds[] = {
    {"comment", true, kKindComment, MetricCounter::none},
    {"function_definition", true, kKindFunctionDefinition, MetricCounter::none},
    {"class_definition", true, kKindClassDefinition, MetricCounter::none},
    {"decorated_definition", true, kKindDecoratedDefinition, MetricCounter::none},
    {"identifier", true, kKindIdentifierName, MetricCounter::none},
    {":", false, kKindColonName, MetricCounter::none},
    {"if_statement", true, kKindRaisesNesting, MetricCounter::branches},
    {"conditional_expression", true, 0, MetricCounter::branches},
    {"for_statement", true, kKindRaisesNesting, MetricCounter::loops},
    {"while_statement", true, kKindRaisesNesting, MetricCounter::loops},
    {"try_statement", true, kKindRaisesNesting, MetricCounter::none},
    {"with_statement", true, kKindRaisesNesting, MetricCounter::with},
    {"match_statement", true, kKindRaisesNesting, MetricCounter::match},
    {"case_clause", true, kKindRaisesNesting, MetricCounter::none},
    // Handlers written "except" and "except*" alike: the grammar has no separate kind for the
    // group form.
    {"except_clause", true, kKindRaisesNesting, MetricCounter::exceptions},
    {"boolean_operator", true, 0, MetricCounter::bool_ops},
    {"call", true, 0, MetricCounter::none},
    {"import_statement", true, 0, MetricCounter::none},
    {"import_from_statement", true, 0, MetricCounter::none},
    {"attribute", true, 0, MetricCounter::none},
    // Facts that project resolution reads: what names are bound to, what functions return,
    // how definitions are decorated.
    {"assignment", true, 0, MetricCounter::none},
    {"return_statement", true, 0, MetricCounter::none},
    {"yield", true, 0, MetricCounter::none},
    {"decorator", true, 0, MetricCounter::none},
    {"wildcard_import", true, 0, MetricCounter::none},
    // Uses of attributes and special methods: what runs a property or an operator's method.
    {"subscript", true, 0, MetricCounter::none},
    {"augmented_assignment", true, 0, MetricCounter::none},
    {"delete_statement", true, 0, MetricCounter::none},
    {"for_in_clause", true, 0, MetricCounter::none},
    {"comparison_operator", true, 0, MetricCounter::none},
    {"binary_operator", true, 0, MetricCounter::none},
    {"not_operator", true, 0, MetricCounter::none},
    {"interpolation", true, 0, MetricCounter::none},
    {"with_item", true, 0, MetricCounter::none},
    {"elif_clause", true, 0, MetricCounter::none},
    {"list_splat", true, 0, MetricCounter::none},
    {"pattern_list", true, 0, MetricCounter::none},
    {"tuple_pattern", true, 0, MetricCounter::none},
    {"expression_list", true, 0, MetricCounter::none},
    {"string", true, 0, MetricCounter::none},
    {"tuple", true, 0, MetricCounter::none},
    {"keyword_argument", true, 0, MetricCounter::none},
    {"in", false, 0, MetricCounter::none},
    {"not in", false, 0, MetricCounter::none},
    {"==", false, 0, MetricCounter::none},
    {"!=", false, 0, MetricCounter::none},
    {"%", false, 0, MetricCounter::none},
    {"as_pattern", true, 0, MetricCounter::none},
    {"argument_list", true, 0, MetricCounter::none},
    {"true", true, 0, MetricCounter::none},
};

// The field names handed out through keyed_fields; make_node_kinds resolves its own ids by name
// further down.
constexpr std::string_view kKeyedFields[] = {
    "body",       "function",        "object",   "attribute", "left",      "right",
    "type",       "definition",      "value",    "arguments", "condition", "argument",
    "expression", "type_conversion", "operator", "alias",     "name"};

// Gives one symbol its name, the named flag and the facts of every keyed entry with that name.
// Example: a symbol named "for_statement" that is a regular symbol gets kKindNamed plus
// kKindRaisesNesting and the loops counter.
KindInfo classify(const TSLanguage* language, TSSymbol symbol) {
  KindInfo info;
  const char* raw_name = ts_language_symbol_name(language, symbol);
  // An id the grammar has no name for yields an empty KindInfo: no name, no flags, counter none.
  if (raw_name == nullptr) return info;
  std::string_view name = raw_name;
  info.name = name;
  // Every symbol that the runtime reports for a node is visible, so "regular" means named.
  if (ts_language_symbol_type(language, symbol) == TSSymbolTypeRegular) info.flags |= kKindNamed;
  for (const KeyedKind& keyed : kKeyedKinds) {
    // Matching by name, not by id, gives every symbol id sharing a name the same facts. The loop
    // does not stop at a match, so a name listed twice would OR both entries' flags and keep the
    // later counter.
    if (keyed.name != name) continue;
    info.flags |= keyed.flags;
    info.counter = keyed.counter;
  }
  return info;
}

// Operators such as "==" and "in" are declared as anonymous tokens, so their lookups must pass
// false; with the default true they would not be found. A name the grammar lacks gives 0.
TSSymbol named_symbol(const TSLanguage* language, const char* name, bool named = true) {
  return ts_language_symbol_for_name(language, name, static_cast<uint32_t>(std::strlen(name)),
                                     named);
}

// Gives 0 when the grammar has no field of that name; 0 is also what fast_walk_field_id returns
// for a node in no field.
TSFieldId field(const TSLanguage* language, const char* name) {
  return ts_language_field_id_for_name(language, name, static_cast<uint32_t>(std::strlen(name)));
}

}  // namespace

// Classifies every symbol, then resolves the exact symbols, marks reference sites, pads names and
// resolves field ids, in that order; padding must come after classification because it reads each
// name. A null language gives a table with an empty by_symbol and no ids resolved.
NodeKinds make_node_kinds(const TSLanguage* language) {
  NodeKinds kinds;
  kinds.language = language;
  if (language == nullptr) return kinds;
  const std::uint32_t count = ts_language_symbol_count(language);
  kinds.by_symbol.reserve(count);
  // The position in by_symbol equals the symbol id, so NodeKinds::info is one indexed load for
  // grammar symbols.
  for (std::uint32_t symbol = 0; symbol < count; ++symbol)
    kinds.by_symbol.push_back(classify(language, static_cast<TSSymbol>(symbol)));
  // The error symbols lie above the symbol count, so they get their own entries rather than slots
  // in by_symbol.
  kinds.error = classify(language, kErrorSymbol);
  kinds.error_repeat = classify(language, kErrorRepeatSymbol);

  kinds.call = named_symbol(language, "call");
  kinds.import_statement = named_symbol(language, "import_statement");
  kinds.import_from_statement = named_symbol(language, "import_from_statement");
  kinds.identifier = named_symbol(language, "identifier");
  kinds.attribute = named_symbol(language, "attribute");
  kinds.assignment = named_symbol(language, "assignment");
  kinds.return_statement = named_symbol(language, "return_statement");
  kinds.yield = named_symbol(language, "yield");
  kinds.decorated_definition = named_symbol(language, "decorated_definition");
  kinds.decorator = named_symbol(language, "decorator");
  kinds.wildcard_import = named_symbol(language, "wildcard_import");
  kinds.boolean_operator = named_symbol(language, "boolean_operator");
  kinds.subscript = named_symbol(language, "subscript");
  kinds.function_definition = named_symbol(language, "function_definition");
  kinds.class_definition = named_symbol(language, "class_definition");
  kinds.augmented_assignment = named_symbol(language, "augmented_assignment");
  kinds.delete_statement = named_symbol(language, "delete_statement");
  kinds.for_statement = named_symbol(language, "for_statement");
  kinds.for_in_clause = named_symbol(language, "for_in_clause");
  kinds.comparison_operator = named_symbol(language, "comparison_operator");
  kinds.binary_operator = named_symbol(language, "binary_operator");
  kinds.not_operator = named_symbol(language, "not_operator");
  kinds.interpolation = named_symbol(language, "interpolation");
  kinds.with_item = named_symbol(language, "with_item");
  kinds.if_statement = named_symbol(language, "if_statement");
  kinds.elif_clause = named_symbol(language, "elif_clause");
  kinds.while_statement = named_symbol(language, "while_statement");
  kinds.list_splat = named_symbol(language, "list_splat");
  kinds.pattern_list = named_symbol(language, "pattern_list");
  kinds.tuple_pattern = named_symbol(language, "tuple_pattern");
  kinds.expression_list = named_symbol(language, "expression_list");
  kinds.string = named_symbol(language, "string");
  kinds.tuple = named_symbol(language, "tuple");
  kinds.keyword_argument = named_symbol(language, "keyword_argument");
  kinds.in_operator = named_symbol(language, "in", false);
  kinds.not_in_operator = named_symbol(language, "not in", false);
  kinds.equal_operator = named_symbol(language, "==", false);
  kinds.not_equal_operator = named_symbol(language, "!=", false);
  kinds.percent_operator = named_symbol(language, "%", false);
  kinds.as_pattern = named_symbol(language, "as_pattern");
  kinds.argument_list = named_symbol(language, "argument_list");
  kinds.true_ = named_symbol(language, "true");

  // Only these exact ids get kKindReferenceSite, unlike the name-based flags from classify;
  // another symbol id that shares one of these names does not get it.
  for (TSSymbol site : {kinds.call,
                        kinds.import_statement,
                        kinds.import_from_statement,
                        kinds.assignment,
                        kinds.return_statement,
                        kinds.yield,
                        kinds.decorated_definition,
                        kinds.attribute,
                        kinds.subscript,
                        kinds.augmented_assignment,
                        kinds.delete_statement,
                        kinds.for_statement,
                        kinds.for_in_clause,
                        kinds.comparison_operator,
                        kinds.binary_operator,
                        kinds.not_operator,
                        kinds.interpolation,
                        kinds.with_item,
                        kinds.if_statement,
                        kinds.elif_clause,
                        kinds.while_statement,
                        kinds.list_splat,
                        kinds.function_definition,
                        kinds.class_definition}) {
    // The bound check keeps ids outside by_symbol, such as the error symbols, from indexing past
    // the vector.
    if (site < kinds.by_symbol.size()) kinds.by_symbol[site].flags |= kKindReferenceSite;
  }

  // Two slots past the grammar's symbols hold the error and error_repeat names. make_unique for an
  // array zero-fills it, so the bytes after each copied name are the zero padding.
  kinds.padded_names = std::make_unique<char[]>((count + 2) * kPaddedNameSize);
  auto pad = [&](KindInfo& info, std::size_t slot) {
    // Names longer than 32 bytes keep padded_name null; a name of exactly 32 bytes fills its slot
    // with no zero byte after it.
    if (info.name.size() > kPaddedNameSize) return;
    char* padded = kinds.padded_names.get() + slot * kPaddedNameSize;
    std::memcpy(padded, info.name.data(), info.name.size());
    // The pointer aims into the buffer NodeKinds owns; moving the unique_ptr keeps the buffer's
    // address, so the pointers stay valid after kinds is returned.
    info.padded_name = padded;
  };
  for (std::size_t i = 0; i < count; ++i)
    pad(kinds.by_symbol[i], i);
  // Slot count holds error and count + 1 holds error_repeat, the two extra slots allocated above.
  pad(kinds.error, count);
  pad(kinds.error_repeat, count + 1);

  kinds.body_field = field(language, "body");
  kinds.function_field = field(language, "function");
  kinds.object_field = field(language, "object");
  kinds.attribute_field = field(language, "attribute");
  kinds.left_field = field(language, "left");
  kinds.right_field = field(language, "right");
  kinds.type_field = field(language, "type");
  kinds.definition_field = field(language, "definition");
  kinds.value_field = field(language, "value");
  kinds.arguments_field = field(language, "arguments");
  kinds.condition_field = field(language, "condition");
  kinds.argument_field = field(language, "argument");
  kinds.expression_field = field(language, "expression");
  kinds.type_conversion_field = field(language, "type_conversion");
  kinds.operator_field = field(language, "operator");
  kinds.alias_field = field(language, "alias");
  kinds.name_field = field(language, "name");
  return kinds;
}

// Both spans view constexpr arrays with static storage, so they stay valid for the program's whole
// run.
std::span<const KeyedKind> keyed_kinds() {
  return kKeyedKinds;
}

std::span<const std::string_view> keyed_fields() {
  return kKeyedFields;
}

// The Python table is built on the first call and compared by language pointer; any other language
// is rebuilt into scratch on every call, and the reference returned then lives only as long as
// scratch.
const NodeKinds& node_kinds_for(const TSLanguage* language, NodeKinds& scratch) {
  static const NodeKinds python = make_node_kinds(tree_sitter_python());
  if (language == python.language) return python;
  scratch = make_node_kinds(language);
  return scratch;
}

}  // namespace velquorin
