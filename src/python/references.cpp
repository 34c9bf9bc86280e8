// Import bindings and call sites of one module, found in one pre-order pass over its tree.
#include "python/references.hpp"

#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/text.hpp"
#include "python/references_imports.hpp"

namespace velquorin {

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

template <typename Value>
using NameMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct ImportedName {
  std::string module;
  std::string imported_name;
};

// Node kinds and fields the walk keys on, looked up once per module.
struct Grammar {
  TSSymbol import_statement = 0;
  TSSymbol import_from_statement = 0;
  TSSymbol call = 0;
  TSSymbol identifier = 0;
  TSSymbol attribute = 0;
  TSFieldId function = 0;
  TSFieldId object = 0;
  TSFieldId attribute_field = 0;

  explicit Grammar(const TSLanguage* language) {
    auto symbol = [language](const char* name) {
      return ts_language_symbol_for_name(language, name, static_cast<uint32_t>(std::strlen(name)),
                                         true);
    };
    import_statement = symbol("import_statement");
    import_from_statement = symbol("import_from_statement");
    call = symbol("call");
    identifier = symbol("identifier");
    attribute = symbol("attribute");
    function = ts_language_field_id_for_name(language, "function", 8);
    object = ts_language_field_id_for_name(language, "object", 6);
    attribute_field = ts_language_field_id_for_name(language, "attribute", 9);
  }
};

// Everything one extraction needs; owned by that call alone.
struct Extraction {
  const ParsedModule& module;
  Grammar grammar;
  NameMap<std::string> module_aliases;   // bound name -> module, from import statements
  NameMap<ImportedName> imported_names;  // bound name -> (module, name), from from-imports
  std::vector<Reference> out;

  std::string_view text(TSNode node) const {
    std::string_view source = module.source;
    std::size_t start = ts_node_start_byte(node);
    std::size_t end = ts_node_end_byte(node);
    if (start > source.size()) return {};
    if (end > source.size()) end = source.size();
    if (end < start) return {};
    return source.substr(start, end - start);
  }

  Reference& emit(ReferenceKind kind, TSNode at) {
    Reference& ref = out.emplace_back();
    ref.path = module.path;
    ref.kind = kind;
    ref.line = static_cast<std::uint64_t>(ts_node_start_point(at).row) + 1;
    return ref;
  }

  void handle(TSNode node) {
    TSSymbol kind = ts_node_symbol(node);
    if (kind == grammar.call) {
      handle_call(node);
    } else if (kind == grammar.import_statement) {
      handle_import(node);
    } else if (kind == grammar.import_from_statement) {
      handle_from_import(node);
    }
  }

  void handle_import(TSNode node) {
    for (ModuleBinding& binding : parse_import_statement(text(node))) {
      Reference& ref = emit(ReferenceKind::import, node);
      ref.name = binding.bound_name;
      ref.receiver = binding.module;
      ref.target_module = binding.module;
      module_aliases.insert_or_assign(std::move(binding.bound_name), std::move(binding.module));
    }
  }

  void handle_from_import(TSNode node) {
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

  void handle_call(TSNode node) {
    TSNode callee = ts_node_child_by_field_id(node, grammar.function);
    if (ts_node_is_null(callee)) return;
    TSSymbol kind = ts_node_symbol(callee);
    if (kind == grammar.identifier) {
      handle_name_call(callee);
    } else if (kind == grammar.attribute) {
      handle_attribute_call(callee);
    }
  }

  void handle_name_call(TSNode callee) {
    std::string_view name = trim_ws(text(callee));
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

  void handle_attribute_call(TSNode callee) {
    // The object and attribute fields give the receiver and the name; they are what the text
    // split at its last "." shows, except that spaces or comments around the dot (which may
    // hold dots of their own) stay out of both.
    std::string_view receiver;
    std::string_view name;
    TSNode object = ts_node_child_by_field_id(callee, grammar.object);
    TSNode attribute = ts_node_child_by_field_id(callee, grammar.attribute_field);
    if (!ts_node_is_null(object) && !ts_node_is_null(attribute)) {
      receiver = text(object);
      name = text(attribute);
    } else {
      std::string_view full = trim_ws(text(callee));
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
};

struct CursorGuard {
  TSTreeCursor* cursor;
  ~CursorGuard() { ts_tree_cursor_delete(cursor); }
};

}  // namespace

std::vector<Reference> extract_references(const ParsedModule& module) {
  if (!module.tree) return {};
  Extraction extraction{module, Grammar(ts_tree_language(module.tree.get())), {}, {}, {}};

  // Pre-order over named nodes with a tree cursor, so that deeply nested expressions cost heap
  // (the cursor's own stack) rather than call-stack frames.
  TSTreeCursor cursor = ts_tree_cursor_new(module.root());
  CursorGuard guard{&cursor};
  while (true) {
    TSNode node = ts_tree_cursor_current_node(&cursor);
    bool named = ts_node_is_named(node);
    if (named) {
      extraction.handle(node);
      if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) return std::move(extraction.out);
    }
  }
}

}  // namespace velquorin
