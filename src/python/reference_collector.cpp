// Turns import statements and calls into Reference records, resolving call names against the
// imports seen earlier in the same module. A call's record is reserved when the walk reaches the
// call and filled in from the children the walk reaches next, with their fields read from the
// walk's cursor; a call whose children do not show the usual shape is completed from its own
// node with child-by-field lookups, before any later import can change the bindings it sees.
#include "python/reference_collector.hpp"

#include <algorithm>
#include <utility>

#include "python/references_imports.hpp"
#include "python/text_fast.hpp"

namespace velquorin {

std::string_view ReferenceCollector::text(TSNode node) const {
  std::string_view source = module.source;
  std::size_t start = ts_node_start_byte(node);
  std::size_t end = ts_node_end_byte(node);
  if (start > source.size()) return {};
  if (end > source.size()) end = source.size();
  if (end < start) return {};
  return source.substr(start, end - start);
}

Reference& ReferenceCollector::fill(std::size_t slot, ReferenceKind kind, TSNode at) {
  Reference& ref = out[slot];
  ref.path = path;
  ref.kind = kind;
  ref.line = static_cast<std::uint64_t>(ts_node_start_point(at).row) + 1;
  return ref;
}

Reference& ReferenceCollector::append(ReferenceKind kind, TSNode at) {
  out.emplace_back();
  return fill(out.size() - 1, kind, at);
}

void ReferenceCollector::drop(std::size_t slot) {
  if (slot + 1 == out.size()) {
    out.pop_back();
  } else {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(slot));
  }
}

void ReferenceCollector::handle_import(TSNode node) {
  finish_all_waiting();
  for (ModuleBinding& binding : parse_import_statement(text(node))) {
    Reference& ref = append(ReferenceKind::import, node);
    ref.name = binding.bound_name;
    const SharedText bound_module(std::move(binding.module));
    ref.receiver = bound_module;
    ref.target_module = bound_module;
    alias_lengths.insert(binding.bound_name.size());
    const SharedText bound_name(binding.bound_name);
    module_aliases.insert_or_assign(std::move(binding.bound_name),
                                    ImportedModule{bound_name, bound_module});
  }
}

void ReferenceCollector::handle_from_import(TSNode node) {
  finish_all_waiting();
  for (NameBinding& binding : parse_from_import(
           text(node), module.import_path.empty() ? module.path : module.import_path)) {
    Reference& ref = append(ReferenceKind::from_import, node);
    ref.name = binding.bound_name;
    const SharedText imported_name(std::move(binding.imported_name));
    ref.receiver = binding.module;
    ref.target_name = imported_name;
    ref.target_module = binding.module;
    imported_names.insert_or_assign(std::move(binding.bound_name),
                                    ImportedName{std::move(binding.module), imported_name});
  }
  if (auto star = star_import_module(text(node), module.path)) {
    Reference& ref = append(ReferenceKind::star_import, node);
    ref.name.push_back('*');  // (assigning a short literal trips a false g++ 12 warning)
    ref.receiver = SharedText(std::move(*star));
  }
}

namespace {

// A name, or a dotted chain of names: what a class or function can be reached by.
bool is_dotted_name(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  bool start = true;
  for (char c : text) {
    if (c == '.') {
      if (start) return false;
      start = true;
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                        static_cast<unsigned char>(c) >= 0x80;
    if (!letter && !(c >= '0' && c <= '9' && !start)) return false;
    start = false;
  }
  return !start;
}

}  // namespace

std::string_view ReferenceCollector::callee_text(TSNode node) const {
  if (ts_node_is_null(node) || ts_node_symbol(node) != kinds.call) return {};
  const std::string_view callee =
      trim_fast(text(ts_node_child_by_field_id(node, kinds.function_field)));
  return is_dotted_name(callee) ? callee : std::string_view();
}

std::string_view ReferenceCollector::dotted_text(TSNode node) const {
  const std::string_view name = trim_fast(text(node));
  return is_dotted_name(name) ? name : std::string_view();
}

std::string ReferenceCollector::value_text(TSNode node) const {
  if (ts_node_is_null(node)) return {};
  const TSSymbol symbol = ts_node_symbol(node);
  if (symbol == kinds.call) {
    const std::string_view callee = callee_text(node);
    std::string out;
    if (callee.empty()) return out;
    if (callee == "cast" || callee.ends_with(".cast")) {
      // typing.cast(C, x) is x, seen as a C.
      const TSNode arguments = ts_node_child_by_field_id(node, kinds.arguments_field);
      if (ts_node_is_null(arguments) || ts_node_named_child_count(arguments) != 2) return out;
      const std::string_view type = trim_fast(text(ts_node_named_child(arguments, 0)));
      if (is_dotted_name(type)) return out.append(type).append("()");
      return value_text(ts_node_named_child(arguments, 1));
    }
    out.reserve(callee.size() + 2);
    out.append(callee).append("()");
    return out;
  }
  if (symbol == kinds.identifier || symbol == kinds.attribute)
    return std::string(dotted_text(node));
  if (symbol == kinds.boolean_operator) {
    // "x or Cls()": the value when x is not set is what the code shows about the result.
    return value_text(ts_node_child_by_field_id(node, kinds.right_field));
  }
  return {};
}

void ReferenceCollector::handle_assignment(TSNode node) {
  const TSNode left = ts_node_child_by_field_id(node, kinds.left_field);
  if (ts_node_is_null(left)) return;
  handle_target(left, ReferenceKind::attribute_write, false);
  const TSSymbol left_symbol = ts_node_symbol(left);
  if (left_symbol == kinds.pattern_list || left_symbol == kinds.tuple_pattern) {
    // Unpacking iterates the value.
    const TSNode right = ts_node_child_by_field_id(node, kinds.right_field);
    if (!ts_node_is_null(right)) add_special("__iter__", right, node);
  }
  const std::string_view target = trim_fast(text(left));
  const bool self_attribute = target.starts_with("self.") &&
                              target.find('.', 5) == std::string_view::npos &&
                              is_dotted_name(target);
  if (!self_attribute && (ts_node_symbol(left) != kinds.identifier || target.empty())) return;
  finish_all_waiting();
  Reference& ref = append(ReferenceKind::assignment, left);
  ref.name = std::string(target);
  std::string value = value_text(ts_node_child_by_field_id(node, kinds.right_field));
  if (!value.empty()) ref.receiver = SharedText(std::move(value));
  const TSNode type = ts_node_child_by_field_id(node, kinds.type_field);
  if (!ts_node_is_null(type)) ref.target_name = SharedText(trim_fast(text(type)));
}

void ReferenceCollector::handle_returned(TSNode node) {
  if (ts_node_named_child_count(node) == 0) return;
  std::string value = value_text(ts_node_named_child(node, 0));
  if (value.empty()) return;
  finish_all_waiting();
  Reference& ref = append(ReferenceKind::returned, node);
  ref.receiver = SharedText(std::move(value));
}

bool ReferenceCollector::in_function(std::uint32_t start) {
  leave_scopes(start);
  return std::any_of(use_scopes.begin(), use_scopes.end(),
                     [](const UseScope& scope) { return scope.function; });
}

void ReferenceCollector::handle_local_class(TSNode node) {
  if (!in_function(ts_node_start_byte(node))) return;
  const TSNode name = ts_node_child_by_field_name(node, "name", 4);
  const TSNode bases = ts_node_child_by_field_name(node, "superclasses", 12);
  if (ts_node_is_null(name) || ts_node_is_null(bases) || ts_node_named_child_count(bases) == 0)
    return;
  const TSNode first = ts_node_named_child(bases, 0);
  if (ts_node_symbol(first) != kinds.identifier && ts_node_symbol(first) != kinds.attribute) return;
  std::string value = value_text(first);
  if (value.empty()) return;
  finish_all_waiting();
  Reference& ref = append(ReferenceKind::assignment, name);
  ref.name = std::string(trim_fast(text(name)));
  ref.receiver = SharedText(std::move(value));
}

void ReferenceCollector::handle_decorators(TSNode node) {
  const TSNode definition = ts_node_child_by_field_id(node, kinds.definition_field);
  if (ts_node_is_null(definition)) return;
  const std::uint32_t count = ts_node_named_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode decorator = ts_node_named_child(node, i);
    if (ts_node_symbol(decorator) != kinds.decorator || ts_node_named_child_count(decorator) == 0)
      continue;
    const TSNode expression = ts_node_named_child(decorator, 0);
    std::string_view name = callee_text(expression);
    if (name.empty()) name = trim_fast(text(expression));
    if (!is_dotted_name(name)) continue;
    finish_all_waiting();
    Reference& ref = append(ReferenceKind::decorator, definition);
    ref.name = std::string(name);
    if (ts_node_symbol(expression) == kinds.call && passes_autouse(expression))
      ref.target_name = SharedText(std::string_view("autouse"));
  }
}

bool ReferenceCollector::passes_autouse(TSNode call) const {
  const TSNode arguments = ts_node_child_by_field_id(call, kinds.arguments_field);
  if (ts_node_is_null(arguments)) return false;
  const std::uint32_t count = ts_node_named_child_count(arguments);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode argument = ts_node_named_child(arguments, i);
    if (ts_node_symbol(argument) != kinds.keyword_argument) continue;
    const TSNode value = ts_node_child_by_field_id(argument, kinds.value_field);
    if (text(ts_node_child_by_field_id(argument, kinds.name_field)) == "autouse" &&
        !ts_node_is_null(value) && ts_node_symbol(value) == kinds.true_)
      return true;
  }
  return false;
}

void ReferenceCollector::handle_with_item(TSNode node) {
  const TSNode value = ts_node_child_by_field_id(node, kinds.value_field);
  if (ts_node_is_null(value) || ts_node_symbol(value) != kinds.as_pattern ||
      ts_node_named_child_count(value) == 0)
    return;
  // The alias wraps its target: "with C() as (a, b)" binds no single name.
  const TSNode alias = ts_node_child_by_field_id(value, kinds.alias_field);
  if (ts_node_is_null(alias) || ts_node_named_child_count(alias) != 1) return;
  const TSNode target = ts_node_named_child(alias, 0);
  if (ts_node_symbol(target) != kinds.identifier) return;
  std::string entered = value_text(ts_node_named_child(value, 0));
  finish_all_waiting();
  Reference& ref = append(ReferenceKind::entered, target);
  ref.name = std::string(trim_fast(text(target)));
  if (!entered.empty()) ref.receiver = SharedText(std::move(entered));
}

void ReferenceCollector::handle_loop(TSNode node) {
  const TSNode target = ts_node_child_by_field_id(node, kinds.left_field);
  if (ts_node_is_null(target) || ts_node_symbol(target) != kinds.identifier) return;
  std::string iterated = value_text(ts_node_child_by_field_id(node, kinds.right_field));
  finish_all_waiting();
  Reference& ref = append(ReferenceKind::iterated, target);
  ref.name = std::string(trim_fast(text(target)));
  if (!iterated.empty()) ref.receiver = SharedText(std::move(iterated));
}

bool ReferenceCollector::start_call(TSNode node, std::uint32_t depth) {
  waiting.push_back(WaitingCall{node, out.size(), depth});
  out.emplace_back();
  return true;
}

void ReferenceCollector::child(const TSNode& node, TSSymbol symbol, TSFieldId field) {
  WaitingCall& call = waiting.back();
  if (call.stage == Stage::callee) {
    if (field != kinds.function_field) return;
    call.callee = node;
    if (symbol == kinds.identifier) {
      fill_name_call(call.slot, node);
      call.stage = Stage::done;
      if (out[call.slot].unresolved) handle_builtin_call(call.call, out[call.slot].name);
    } else if (symbol == kinds.attribute) {
      claim(node);
      call.stage = Stage::parts;
      call.parent_depth += 1;
    } else {
      drop(call.slot);
      call.stage = Stage::done;
    }
    return;
  }
  if (field == kinds.object_field && ts_node_is_null(call.object)) call.object = node;
  if (field == kinds.attribute_field && ts_node_is_null(call.attribute)) call.attribute = node;
  if (!ts_node_is_null(call.object) && !ts_node_is_null(call.attribute)) {
    fill_attribute_call(call.slot, call.callee, call.object, call.attribute);
    call.stage = Stage::done;
  }
}

void ReferenceCollector::leave_call() {
  if (waiting.back().stage != Stage::done) finish_from_nodes(waiting.back());
  waiting.pop_back();
}

// The record of a call as the child-by-field lookups on its own node give it.
void ReferenceCollector::finish_from_nodes(WaitingCall& call) {
  call.stage = Stage::done;
  TSNode callee = ts_node_child_by_field_id(call.call, kinds.function_field);
  if (ts_node_is_null(callee)) {
    drop(call.slot);
    return;
  }
  TSSymbol kind = ts_node_symbol(callee);
  if (kind == kinds.attribute) claim(callee);
  if (kind == kinds.identifier) {
    fill_name_call(call.slot, callee);
  } else if (kind != kinds.attribute ||
             !fill_attribute_call(call.slot, callee,
                                  ts_node_child_by_field_id(callee, kinds.object_field),
                                  ts_node_child_by_field_id(callee, kinds.attribute_field))) {
    drop(call.slot);
  }
}

void ReferenceCollector::finish_all_waiting() {
  // Innermost first: dropping its slot, the last reserved, moves no slot still waiting.
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
    if (it->stage != Stage::done) finish_from_nodes(*it);
  }
}

void ReferenceCollector::fill_name_call(std::size_t slot, TSNode callee) {
  std::string_view name = trim_fast(text(callee));
  Reference& ref = fill(slot, ReferenceKind::call, callee);
  ref.name = std::string(name);
  if (auto found = imported_names.find(name); found != imported_names.end()) {
    ref.target_name = found->second.imported_name;
    ref.target_module = found->second.module;
  } else {
    ref.target_name = ref.name;
    ref.unresolved = true;
  }
}

bool ReferenceCollector::fill_attribute_call(std::size_t slot, TSNode callee, TSNode object,
                                             TSNode attribute) {
  // The object and attribute fields give the receiver and the name; they are what the text
  // split at its last "." shows, except that spaces or comments around the dot (which may
  // hold dots of their own) stay out of both.
  std::string_view receiver;
  std::string_view name;
  bool plain_receiver = false;  // the receiver is one identifier, a leaf of the tree
  if (!ts_node_is_null(object) && !ts_node_is_null(attribute)) {
    receiver = text(object);
    name = text(attribute);
    plain_receiver = ts_node_symbol(object) == kinds.identifier;
  } else {
    std::string_view full = trim_fast(text(callee));
    std::size_t dot = full.rfind('.');
    if (dot == std::string_view::npos) return false;
    receiver = full.substr(0, dot);
    name = full.substr(dot + 1);
  }

  Reference& ref = fill(slot, ReferenceKind::attribute_call, callee);
  ref.name = std::string(name);
  ref.target_name = ref.name;
  // Receivers nested in one another differ in length, so for each alias length the receivers
  // looked up are disjoint texts of the file.
  const auto found = alias_lengths.contains(receiver.size()) ? module_aliases.find(receiver)
                                                             : module_aliases.end();
  if (found != module_aliases.end()) {
    ref.receiver = found->second.bound_name;
    ref.target_module = found->second.module;
    return true;
  }
  // An unbound receiver only matters for the exact self/cls test. Its text is kept when it is
  // one identifier (whose text belongs to this call alone) or is self or cls; a chained
  // receiver such as a.m0().m1() would otherwise copy the whole chain before every call of it.
  ref.unresolved = true;
  if (!ts_node_is_null(object) && ts_node_symbol(object) == kinds.call) {
    // A construction or a call of a name, such as Cls(x).method(): kept as "Cls()".
    const std::string_view callee = callee_text(object);
    if (!callee.empty()) {
      std::string value;
      value.reserve(callee.size() + 2);
      value.append(callee).append("()");
      ref.receiver = SharedText(std::move(value));
    }
    return true;
  }
  if (plain_receiver || receiver == "self" || receiver == "cls" || receiver == "super()" ||
      (receiver.starts_with("self.") && receiver.size() <= 128 &&
       receiver.find_first_of(".()[] \t\r\n#\\", 5) == std::string_view::npos))
    ref.receiver = SharedText(receiver);
  return true;
}

}  // namespace velquorin
