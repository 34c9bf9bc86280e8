// Node kinds and fields of the Python grammar that extraction keys on, resolved once per
// grammar into a table indexed by node symbol, so hot walks compare ids instead of names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace velquorin {

// Facts about one node kind, taken from its name (so every symbol id that the runtime reports
// under a name gets the same facts as that name).
enum KindFlag : std::uint16_t {
  kKindComment = 1u << 0,
  kKindFunctionDefinition = 1u << 1,
  kKindClassDefinition = 1u << 2,
  kKindDecoratedDefinition = 1u << 3,
  kKindRaisesNesting = 1u << 4,  // if, for, while, try, with, match, case and except nodes
  kKindIdentifierName = 1u << 5,
  kKindColonName = 1u << 6,
  kKindNamed = 1u << 7,  // named nodes (what ts_node_is_named reports)
  // The exact call, import and from-import symbols, the assignment, return, yield,
  // decorated-definition, with-item and loop symbols whose facts project resolution reads, and
  // the sites of attribute and special-method uses.
  kKindReferenceSite = 1u << 8,
};

// Longest kind name that KindInfo::padded_name holds.
inline constexpr std::size_t kPaddedNameSize = 32;

// The complexity counter that a named node of the kind adds to.
enum class MetricCounter : std::uint8_t {
  none,
  branches,
  loops,
  bool_ops,
  exceptions,
  match,
  with
};

struct KindInfo {
  std::string_view name;  // what ts_node_type reports
  // The name followed by zero bytes up to kPaddedNameSize bytes, so it can be copied with one
  // fixed-size copy; null for longer names.
  const char* padded_name = nullptr;
  std::uint16_t flags = 0;
  MetricCounter counter = MetricCounter::none;
};

// A node kind that extraction keys on: its name, whether the grammar declares it as a named node,
// and the facts that every symbol of that name gets.
struct KeyedKind {
  std::string_view name;
  bool named = true;
  std::uint16_t flags = 0;
  MetricCounter counter = MetricCounter::none;
};

// The runtime's own symbols for error nodes, above every grammar symbol.
inline constexpr TSSymbol kErrorSymbol = static_cast<TSSymbol>(-1);
inline constexpr TSSymbol kErrorRepeatSymbol = static_cast<TSSymbol>(-2);

struct NodeKinds {
  const TSLanguage* language = nullptr;
  std::unique_ptr<char[]> padded_names;  // kPaddedNameSize bytes per entry of by_symbol
  std::vector<KindInfo> by_symbol;       // ids below the language's symbol count
  KindInfo error;                        // the runtime's ERROR node
  KindInfo error_repeat;

  // Exact public symbols that reference extraction compares against.
  TSSymbol call = 0;
  TSSymbol import_statement = 0;
  TSSymbol import_from_statement = 0;
  TSSymbol identifier = 0;
  TSSymbol attribute = 0;
  TSSymbol assignment = 0;
  TSSymbol return_statement = 0;
  TSSymbol yield = 0;
  TSSymbol decorated_definition = 0;
  TSSymbol decorator = 0;
  TSSymbol wildcard_import = 0;
  TSSymbol boolean_operator = 0;
  // Sites of attribute and special-method uses, and the operators they key on.
  TSSymbol subscript = 0;
  TSSymbol function_definition = 0;
  TSSymbol class_definition = 0;
  TSSymbol augmented_assignment = 0;
  TSSymbol delete_statement = 0;
  TSSymbol for_statement = 0;
  TSSymbol for_in_clause = 0;
  TSSymbol comparison_operator = 0;
  TSSymbol binary_operator = 0;
  TSSymbol not_operator = 0;
  TSSymbol interpolation = 0;
  TSSymbol with_item = 0;
  TSSymbol if_statement = 0;
  TSSymbol elif_clause = 0;
  TSSymbol while_statement = 0;
  TSSymbol list_splat = 0;
  TSSymbol pattern_list = 0;
  TSSymbol tuple_pattern = 0;
  TSSymbol expression_list = 0;
  TSSymbol string = 0;
  TSSymbol tuple = 0;
  TSSymbol keyword_argument = 0;
  TSSymbol in_operator = 0;
  TSSymbol not_in_operator = 0;
  TSSymbol equal_operator = 0;
  TSSymbol not_equal_operator = 0;
  TSSymbol percent_operator = 0;
  TSSymbol as_pattern = 0;
  TSSymbol argument_list = 0;
  TSSymbol true_ = 0;

  TSFieldId body_field = 0;
  TSFieldId function_field = 0;
  TSFieldId object_field = 0;
  TSFieldId attribute_field = 0;
  TSFieldId left_field = 0;
  TSFieldId right_field = 0;
  TSFieldId type_field = 0;
  TSFieldId definition_field = 0;
  TSFieldId value_field = 0;
  TSFieldId arguments_field = 0;
  TSFieldId condition_field = 0;
  TSFieldId argument_field = 0;
  TSFieldId expression_field = 0;
  TSFieldId type_conversion_field = 0;
  TSFieldId operator_field = 0;
  TSFieldId alias_field = 0;
  TSFieldId name_field = 0;

  const KindInfo& info(TSSymbol symbol) const {
    if (symbol < by_symbol.size()) return by_symbol[symbol];
    return symbol == kErrorSymbol ? error : error_repeat;
  }
};

// Every node kind that extraction keys on; a kind missing from the grammar would count nothing.
std::span<const KeyedKind> keyed_kinds();

// Every field name that extraction keys on.
std::span<const std::string_view> keyed_fields();

// Builds the table of `language`.
NodeKinds make_node_kinds(const TSLanguage* language);

// The table of `language`: the one of the linked Python grammar is built once and shared (it is
// never changed after construction); any other language's table is built into `scratch`.
const NodeKinds& node_kinds_for(const TSLanguage* language, NodeKinds& scratch);

}  // namespace velquorin
