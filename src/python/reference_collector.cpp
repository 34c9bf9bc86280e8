// Turns import statements and calls into Reference records, resolving call names against the
// imports seen earlier in the same module.
#include "python/reference_collector.hpp"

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

Reference& ReferenceCollector::emit(ReferenceKind kind, TSNode at) {
  Reference& ref = out.emplace_back();
  ref.path = module.path;
  ref.kind = kind;
  ref.line = static_cast<std::uint64_t>(ts_node_start_point(at).row) + 1;
  return ref;
}

void ReferenceCollector::handle_import(TSNode node) {
  for (ModuleBinding& binding : parse_import_statement(text(node))) {
    Reference& ref = emit(ReferenceKind::import, node);
    ref.name = binding.bound_name;
    ref.receiver = binding.module;
    ref.target_module = binding.module;
    module_aliases.insert_or_assign(std::move(binding.bound_name), std::move(binding.module));
  }
}

void ReferenceCollector::handle_from_import(TSNode node) {
  for (NameBinding& binding : parse_from_import(text(node), module.path)) {
    Reference& ref = emit(ReferenceKind::from_import, node);
    ref.name = binding.bound_name;
    ref.receiver = binding.module;
    ref.target_name = binding.imported_name;
    ref.target_module = binding.module;
    imported_names.insert_or_assign(
        std::move(binding.bound_name),
        ImportedName{std::move(binding.module), std::move(binding.imported_name)});
  }
}

void ReferenceCollector::handle_call(TSNode node) {
  TSNode callee = ts_node_child_by_field_id(node, kinds.function_field);
  if (ts_node_is_null(callee)) return;
  TSSymbol kind = ts_node_symbol(callee);
  if (kind == kinds.identifier) {
    handle_name_call(callee);
  } else if (kind == kinds.attribute) {
    handle_attribute_call(callee);
  }
}

void ReferenceCollector::handle_name_call(TSNode callee) {
  std::string_view name = trim_fast(text(callee));
  Reference& ref = emit(ReferenceKind::call, callee);
  ref.name = std::string(name);
  if (auto found = imported_names.find(name); found != imported_names.end()) {
    ref.target_name = found->second.imported_name;
    ref.target_module = found->second.module;
  } else {
    ref.target_name = ref.name;
    ref.unresolved = true;
  }
}

void ReferenceCollector::handle_attribute_call(TSNode callee) {
  // The object and attribute fields give the receiver and the name; they are what the text
  // split at its last "." shows, except that spaces or comments around the dot (which may
  // hold dots of their own) stay out of both.
  std::string_view receiver;
  std::string_view name;
  TSNode object = ts_node_child_by_field_id(callee, kinds.object_field);
  TSNode attribute = ts_node_child_by_field_id(callee, kinds.attribute_field);
  if (!ts_node_is_null(object) && !ts_node_is_null(attribute)) {
    receiver = text(object);
    name = text(attribute);
  } else {
    std::string_view full = trim_fast(text(callee));
    std::size_t dot = full.rfind('.');
    if (dot == std::string_view::npos) return;
    receiver = full.substr(0, dot);
    name = full.substr(dot + 1);
  }

  Reference& ref = emit(ReferenceKind::attribute_call, callee);
  ref.name = std::string(name);
  ref.receiver = std::string(receiver);
  ref.target_name = ref.name;
  if (auto found = module_aliases.find(receiver); found != module_aliases.end()) {
    ref.target_module = found->second;
  } else {
    ref.target_module = ref.receiver;
    ref.unresolved = true;
  }
}

}  // namespace velquorin
