// Resolution of names, dotted expressions, re-exports, class bases and fixtures across the files
// of one revision. Every chain (re-exports, bases, assignments, fixtures) is cut at a fixed depth
// and every memo marks its entry before computing it, so cycles end and each answer is worked
// out once.
#include "analysis/project/project_index.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include "analysis/impact.hpp"
#include "analysis/project/source_roots.hpp"
#include "core/paths.hpp"

namespace velquorin {

namespace {

// "a.b" from "a" and "b", without the temporaries of operator+.
std::string dotted(std::string_view a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + b.size() + 1);
  out.append(a).append(1, '.').append(b);
  return out;
}

// Each resolving step passes on depth or depth + 1, and any call that gets more than this answers
// an empty Entity or nullptr, which every caller reads as not found.
constexpr int kMaxDepth = 64;
// scope_at answers nullptr for it, so lookups made with it skip function scopes, and name_at turns
// it into the largest line so that every module-level binding counts as coming before.
constexpr std::uint64_t kModuleLevel = 0;  // a line that stands for "anywhere at module level"

// Only space, tab, newline and carriage return are stripped; a text of nothing but these becomes
// empty.
std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return text;
}

// Pieces of `text` split at `separator` outside brackets.
std::vector<std::string_view> split_top(std::string_view text, char separator) {
  // All bracket kinds share one counter, so "A, B[C, D]" split at ',' gives "A" and "B[C, D]". The
  // tail is always pushed, so there is at least one piece, and empty text gives one empty piece.
  std::vector<std::string_view> out;
  int nesting = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') ++nesting;
    if (c == ')' || c == ']' || c == '}') --nesting;
    if (c == separator && nesting == 0) {
      out.push_back(trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(trim(text.substr(start)));
  return out;
}

// The class an annotation names, as text, and what the annotated value is of it: an instance,
// the class itself (type[C]) or a container of instances (list[C], Iterator[C], tuple[C, ...]).
// Quotes, Optional[...] and "| None" are taken off; the name is empty for any other shape.
struct AnnotatedType {
  std::string_view name;
  Entity::Kind kind = Entity::Kind::instance;
};

// Each round peels one layer, for at most six: "Optional['list[Foo]']" loses Optional, then the
// quotes, then list (kind becomes collection), and the fourth round meets no bracket and stops
// with the name Foo.
AnnotatedType annotated_type(std::string_view text) {
  AnnotatedType out;
  for (int round = 0; round < 6; ++round) {
    text = trim(text);
    // Only a matching pair counts; text opening with ' and closing with " is kept and later
    // rejected for its quote characters.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
      text = text.substr(1, text.size() - 2);
      continue;
    }
    const std::vector<std::string_view> alternatives = split_top(text, '|');
    // With several alternatives every one but None is dropped; "Foo | None" goes on as Foo, while
    // two real alternatives such as "A | B" give no name.
    if (alternatives.size() > 1) {
      std::string_view kept;
      for (std::string_view alternative : alternatives) {
        if (alternative == "None") continue;
        if (!kept.empty()) return {};
        kept = alternative;
      }
      text = kept;
      continue;
    }
    const std::size_t open = text.find('[');
    // Text without '[' or not ending in ']' is taken as the bare name and ends the peeling.
    if (open == std::string_view::npos || text.back() != ']') break;
    // Only the last dotted part of the wrapper is compared, so typing.List and List match alike.
    std::string_view wrapper = text.substr(0, open);
    if (const auto dot = wrapper.rfind('.'); dot != std::string_view::npos)
      wrapper = wrapper.substr(dot + 1);
    const std::vector<std::string_view> arguments =
        split_top(text.substr(open + 1, text.size() - open - 2), ',');
    static constexpr std::string_view kContainers[] = {
        "list",      "List",          "Sequence",      "MutableSequence", "set",      "Set",
        "frozenset", "FrozenSet",     "AbstractSet",   "Collection",      "Iterable", "Iterator",
        "Generator", "AsyncIterator", "AsyncIterable", "AsyncGenerator",  "deque",    "Deque",
        "Reversible"};
    // Optional keeps its first argument; arguments is never empty because split_top always returns
    // a piece.
    if (wrapper == "Optional") {
      text = arguments.front();
    } else if (wrapper == "type" || wrapper == "Type") {
      // Only one wrapper may change the kind, so type[list[C]] and list[type[C]] both give no
      // name.
      if (out.kind != Entity::Kind::instance) return {};
      out.kind = Entity::Kind::class_object;
      text = arguments.front();
    } else if (std::find(std::begin(kContainers), std::end(kContainers), wrapper) !=
                   std::end(kContainers) ||
               ((wrapper == "tuple" || wrapper == "Tuple") && arguments.size() == 2 &&
                arguments[1] == "...")) {
      // tuple counts only in the form tuple[C, ...]; tuple[A, B], dict, Callable and any other
      // wrapper take the last branch and give no name.
      if (out.kind != Entity::Kind::instance) return {};
      out.kind = Entity::Kind::collection;
      text = arguments.front();
    } else {
      return {};
    }
  }
  // What is left must be a plain dotted name; leftover brackets, parentheses, quotes or spaces, as
  // after six nested layers, give no name.
  if (text.empty() || text.find_first_of("[]()\"' ") != std::string_view::npos) return {};
  out.name = text;
  return out;
}

// The later of two candidates by line, preferring those at or before `line`.
bool later(std::uint64_t candidate, std::uint64_t best, std::uint64_t line) {
  const bool candidate_before = candidate <= line;
  const bool best_before = best <= line;
  if (candidate_before != best_before) return candidate_before;
  return candidate > best;
}

// The assignment of a name that holds at `line`: the last one at or before it, else the first.
const Reference* holding(const std::vector<const Reference*>& facts, std::uint64_t line) {
  const Reference* best = nullptr;
  for (const Reference* fact : facts)
    if (fact->line <= line) best = fact;
  return best != nullptr ? best : facts.front();
}

}  // namespace

// A file with no symbols has no enclosing table, so every line counts as module level there.
const PythonSymbol* ProjectFile::scope_at(std::uint64_t line) const {
  if (!enclosing || line == kModuleLevel) return nullptr;
  return enclosing->find(line, {});
}

// Calling it again merges into the ProjectFile of any path already seen. The index keeps pointers
// to the given symbols and references, so those vectors must outlive it and must not reallocate.
void ProjectIndex::add(const std::vector<std::string>& paths,
                       const std::vector<PythonSymbol>& symbols, const ReferenceIndex& references) {
  ProjectFile* last = nullptr;
  // Files are heap-owned in files_, so pointers held in by_path_ and in last stay valid as files_
  // grows; last skips the map lookup for runs of one path.
  const auto file_of = [&](std::string_view path) -> ProjectFile& {
    if (last != nullptr && last->path == path) return *last;
    auto [it, inserted] = by_path_.try_emplace(path, nullptr);
    if (inserted) {
      files_.push_back(std::make_unique<ProjectFile>());
      files_.back()->path = path;
      it->second = files_.back().get();
    }
    last = it->second;
    return *last;
  };
  // Paths come first so that a file with no symbols or references still exists and can resolve as
  // a module.
  for (const std::string& path : paths)
    file_of(path);
  for (const PythonSymbol& symbol : symbols) {
    ProjectFile& file = file_of(symbol.path);
    file.symbols.push_back(&symbol);
    // A later symbol with the same qualified name replaces the earlier one in by_name, while
    // symbols keeps both.
    file.by_name[symbol.qualified_name.str()] = &symbol;
  }
  last = nullptr;
  for (const Reference& ref : references) {
    ProjectFile& file = file_of(ref.path.view());
    switch (ref.kind) {
      case ReferenceKind::import:
        if (ref.receiver) {
          const std::string_view module = ref.receiver->view();
          file.bindings[ref.name] = {module, {}, ref.line};
          // "import a.b" also binds a, as Python does (the record names only its last part).
          const std::size_t dot = module.find('.');
          // std::min keeps the index from going below zero when the name is longer than the module
          // text.
          const std::size_t last = module.size() - std::min(module.size(), ref.name.size() + 1);
          // Trace for receiver "a.b.c" and name "c": dot is 1, last is 3, module[3] is '.', so a
          // is bound to module a unless a already has a binding. With an alias such as "x" the
          // module does not end in it and only x is bound.
          if (dot != std::string_view::npos && module.ends_with(ref.name) && module[last] == '.')
            file.bindings.try_emplace(module.substr(0, dot),
                                      ProjectFile::Binding{module.substr(0, dot), {}, ref.line});
        }
        break;
      case ReferenceKind::from_import:
        // The binding keeps the source module and the name inside it, resolved only later by
        // binding().
        if (ref.target_module && ref.target_name)
          file.bindings[ref.name] = {ref.target_module->view(), ref.target_name->view(), ref.line};
        break;
      case ReferenceKind::star_import:
        // Star imports are searched in this order by module_level, and only for names with no
        // binding of their own.
        if (ref.receiver) file.star_modules.push_back(ref.receiver->view());
        break;
      case ReferenceKind::assignment:
      case ReferenceKind::returned:
      case ReferenceKind::entered:
      case ReferenceKind::iterated:
        // Placed in their scopes by finish(), once the file's symbols are indexed.
        file.returns[nullptr].push_back(&ref);
        break;
      case ReferenceKind::decorator:
        // Decorators are keyed by the line of their reference; is_fixture and decorated_value look
        // them up by a function's start_line.
        file.decorators[ref.line].push_back(ref.name);
        // Only the line is kept; autouse_fixtures later matches it against symbol start lines.
        if (ref.target_name && ref.target_name->view() == "autouse")
          file.autouse.push_back(ref.line);
        break;
      case ReferenceKind::call:
      case ReferenceKind::attribute_call:
      case ReferenceKind::attribute_read:
      case ReferenceKind::attribute_write:
      case ReferenceKind::attribute_delete:
      case ReferenceKind::special_use:
        break;
    }
  }
}

// Only facts still under the null key are placed, and enclosing is built once, so symbols must be
// complete before this runs.
void ProjectIndex::finish(const SourceRoots& roots) {
  for (const auto& owned : files_) {
    ProjectFile& file = *owned;
    if (!file.enclosing && !file.symbols.empty())
      file.enclosing = std::make_unique<EnclosingSymbols>(file.symbols);
    const auto pending = file.returns.find(nullptr);
    if (pending != file.returns.end()) {
      // The pending list is moved out and its entry erased, so a null key in returns holds nothing
      // afterwards; a return outside any symbol is dropped.
      std::vector<const Reference*> facts = std::move(pending->second);
      file.returns.erase(pending);
      for (const Reference* fact : facts) {
        const PythonSymbol* scope = file.scope_at(fact->line);
        if (fact->kind == ReferenceKind::returned) {
          if (scope != nullptr) file.returns[scope].push_back(fact);
          continue;
        }
        // An assignment to self.name is stored under the class that self stands for, where
        // member() reads it back on instances; outside a class or method it is dropped.
        if (fact->name.starts_with("self.")) {
          const PythonSymbol* cls = class_of_self(file, scope);
          if (cls != nullptr) file.assignments[{cls, fact->name}].push_back(fact);
          continue;
        }
        // Other assignments go under their innermost scope: a null scope is module level, and a
        // class scope is the class body, which class_fact reads.
        file.assignments[{scope, fact->name}].push_back(fact);
      }
    }
    const std::string plain = module_name(file.path);
    std::string rooted = module_name_under_roots(file.path, roots);
    // The plain module name keeps the first file that claims it, while a rooted name replaces
    // whatever held it, so a root-relative name wins over a path-derived one of the same text.
    by_module_.try_emplace(plain, &file);
    if (!rooted.empty()) by_module_[rooted] = &file;
    file.module = rooted.empty() ? plain : std::move(rooted);
  }
}

const ProjectFile* ProjectIndex::file(std::string_view path) const {
  const auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : it->second;
}

// Module names are registered only by finish, so before it every lookup misses.
const ProjectFile* ProjectIndex::module(std::string_view name) const {
  const auto it = by_module_.find(std::string(name));
  return it == by_module_.end() ? nullptr : it->second;
}

// Example: the method Outer.Inner.run is looked up as Outer.Inner in the same file; a function
// nested inside a method has function kind and gives nullptr.
const PythonSymbol* ProjectIndex::class_of_self(const ProjectFile& file,
                                                const PythonSymbol* scope) const {
  if (scope == nullptr) return nullptr;
  if (scope->kind == SymbolKind::class_) return scope;
  if (scope->kind != SymbolKind::method) return nullptr;
  const std::string name = scope->qualified_name.str();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const auto it = file.by_name.find(name.substr(0, dot));
  if (it == file.by_name.end() || it->second->kind != SymbolKind::class_) return nullptr;
  return it->second;
}

// Within each scope the order is self or cls, then an assignment in that scope, then a parameter.
// A hit ends the search even when its value is unknown: it comes back opaque, so a local name
// never falls through to a module binding of the same name.
Entity ProjectIndex::name_at(const ProjectFile& file, std::uint64_t line, std::string_view name,
                             int depth) {
  if (depth > kMaxDepth || name.empty()) return {};
  // The function around `line`, then each function it is nested in: a closure sees their names.
  const PythonSymbol* scope = file.scope_at(line);
  const bool in_function = scope != nullptr && scope->kind != SymbolKind::class_;
  // The walk stops at a class body, whose names nested functions do not see, and after 16 levels.
  for (int level = 0; scope != nullptr && scope->kind != SymbolKind::class_ && level < 16;
       ++level) {
    if (name == "self" || name == "cls") {
      if (const PythonSymbol* cls = class_of_self(file, scope))
        return {name == "self" ? Entity::Kind::instance : Entity::Kind::class_object, &file, cls};
    }
    if (const auto it = file.assignments.find({scope, name}); it != file.assignments.end()) {
      const Entity value = value_of(file, *holding(it->second, line), depth + 1);
      return value ? value : Entity{Entity::Kind::opaque};
    }
    if (scope->signature) {
      for (const Parameter& parameter : scope->signature->parameters) {
        if (parameter.name != name) continue;
        Entity value;
        // An annotated parameter is resolved from its annotation; an unannotated one is taken as a
        // pytest fixture of that name.
        if (parameter.annotation) {
          value = annotation(file, *parameter.annotation, depth);
        } else {
          value = fixture(file, name, depth + 1);
        }
        return value ? value : Entity{Entity::Kind::opaque};
      }
    }
    if (!file.enclosing) break;
    // The next outer scope is asked of enclosing by this scope's own start line and name.
    scope = file.enclosing->find(scope->start_line, scope->qualified_name.name());
  }
  // self or cls in a function outside any class stays opaque instead of reaching a module-level
  // name.
  if (in_function && (name == "self" || name == "cls")) return {Entity::Kind::opaque};
  return module_level(file, line == kModuleLevel ? std::numeric_limits<std::uint64_t>::max() : line,
                      name, depth);
}

// Only the innermost function is checked, with no outward walk and no special case for self or
// cls; a class body or module level gives false.
bool ProjectIndex::bound_in_function(const ProjectFile& file, std::uint64_t line,
                                     std::string_view name) const {
  const PythonSymbol* scope = file.scope_at(line);
  if (scope == nullptr || scope->kind == SymbolKind::class_) return false;
  if (file.assignments.contains({scope, name})) return true;
  if (scope->signature)
    for (const Parameter& parameter : scope->signature->parameters)
      if (parameter.name == name) return true;
  return false;
}

// Trace with an assignment at 4, a definition at 10 and an import at 2: asked at 12, the
// definition wins as the latest before it; asked at 6, the assignment stays, since 10 is after and
// 2 is earlier than 4. On equal lines the source checked first is kept.
Entity ProjectIndex::module_level(const ProjectFile& file, std::uint64_t line,
                                  std::string_view name, int depth) {
  if (depth > kMaxDepth) return {};
  // The binding that holds at `line`: an assignment, a definition or an import, whichever
  // comes last before it.
  enum class Source { none, assignment, definition, import } source = Source::none;
  std::uint64_t best = 0;
  const Reference* assignment = nullptr;
  const PythonSymbol* definition = nullptr;
  const ProjectFile::Binding* imported = nullptr;
  if (const auto it = file.assignments.find({nullptr, name}); it != file.assignments.end()) {
    assignment = holding(it->second, line);
    source = Source::assignment;
    best = assignment->line;
  }
  if (const auto it = file.by_name.find(std::string(name)); it != file.by_name.end()) {
    definition = it->second;
    if (source == Source::none || later(definition->start_line, best, line)) {
      source = Source::definition;
      best = definition->start_line;
    }
  }
  if (const auto it = file.bindings.find(name); it != file.bindings.end()) {
    imported = &it->second;
    // The import's line is not stored in best, since nothing is compared after it.
    if (source == Source::none || later(imported->line, best, line)) source = Source::import;
  }
  switch (source) {
    case Source::assignment: {
      const Entity value = value_of(file, *assignment, depth + 1);
      return value ? value : Entity{Entity::Kind::opaque};
    }
    case Source::definition:
      return {definition->kind == SymbolKind::class_ ? Entity::Kind::class_object
                                                     : Entity::Kind::function,
              &file, definition};
    case Source::import:
      return binding(*imported, depth);
    case Source::none:
      break;
  }
  // Star imports are consulted only when nothing else binds the name, in import order, skipping a
  // module that star-imports itself.
  for (std::string_view star : file.star_modules) {
    const ProjectFile* target = module(star);
    if (target == nullptr || target == &file) continue;
    if (Entity found = export_of(*target, name, depth + 1)) return found;
  }
  return {};
}

Entity ProjectIndex::export_of(const ProjectFile& module_file, std::string_view name, int depth) {
  if (depth > kMaxDepth) return {};
  const auto key = std::make_pair(&module_file, name);
  if (const auto it = exports_.find(key); it != exports_.end()) return it->second;
  exports_.emplace(key, Entity{});  // a cycle of re-exports ends here
  Entity found = module_level(module_file, std::numeric_limits<std::uint64_t>::max(), name, depth);
  // A name the module does not bind may be a submodule: module pkg and name sub try pkg.sub, or
  // just sub when the file has no module name.
  if (!found) {
    const std::string submodule =
        module_file.module.empty() ? std::string(name) : dotted(module_file.module, name);
    if (const ProjectFile* sub = module(submodule)) found = {Entity::Kind::module, sub, nullptr};
  }
  exports_[key] = found;
  return found;
}

// A plain import (empty name) gives the module itself, or nothing outside the project. A
// from-import asks the module's exports first, then a submodule, so "from pkg import sub" finds
// pkg.sub even when pkg is not indexed.
Entity ProjectIndex::binding(const ProjectFile::Binding& bound, int depth) {
  if (depth > kMaxDepth) return {};
  const ProjectFile* target = module(bound.module);
  if (bound.name.empty())
    return target == nullptr ? Entity{} : Entity{Entity::Kind::module, target, nullptr};
  if (target != nullptr)
    if (Entity found = export_of(*target, bound.name, depth + 1)) return found;
  const std::string submodule = dotted(bound.module, bound.name);
  if (const ProjectFile* sub = module(submodule)) return {Entity::Kind::module, sub, nullptr};
  return {};
}

// Example: "a.b.c" resolves a with name_at, then b and c with member; once a step gives nothing
// the rest is skipped.
Entity ProjectIndex::dotted_at(const ProjectFile& file, std::uint64_t line, std::string_view text,
                               int depth) {
  if (depth > kMaxDepth || text.empty()) return {};
  std::size_t dot = text.find('.');
  Entity entity = name_at(file, line, text.substr(0, dot), depth);
  while (dot != std::string_view::npos && entity) {
    const std::size_t next = text.find('.', dot + 1);
    // When next is npos it is passed as the length, which takes the rest of the text.
    entity =
        member(entity, text.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1),
               depth);
    dot = next;
  }
  return entity;
}

// A module answers with its exports; a class or instance with a method or nested class found
// through its bases, then with assigned attributes; a function through its decorators; every other
// kind, opaque and collection included, has no members.
Entity ProjectIndex::member(const Entity& owner, std::string_view name, int depth) {
  if (depth > kMaxDepth) return {};
  switch (owner.kind) {
    case Entity::Kind::module:
      return export_of(*owner.file, name, depth);
    case Entity::Kind::class_object:
    case Entity::Kind::instance: {
      const ProjectFile* found_in = nullptr;
      if (const PythonSymbol* symbol =
              find_in_class(*owner.file, *owner.symbol, name, &found_in, depth)) {
        return {symbol->kind == SymbolKind::class_ ? Entity::Kind::class_object
                                                   : Entity::Kind::function,
                found_in, symbol};
      }
      // What an instance's own attribute holds, else what the class body assigns to the name.
      if (owner.kind == Entity::Kind::instance) {
        // The instance attribute is searched as the text self.name, the key that finish gave such
        // assignments.
        std::string attribute = "self.";
        attribute += name;
        if (const Reference* fact =
                class_fact(*owner.file, *owner.symbol, attribute, &found_in, depth + 1))
          return value_of(*found_in, *fact, depth + 1);
      }
      // Class-body assignments are found under the plain name, for classes and instances alike.
      if (const Reference* fact =
              class_fact(*owner.file, *owner.symbol, std::string(name), &found_in, depth + 1))
        return value_of(*found_in, *fact, depth + 1);
      return {};
    }
    case Entity::Kind::function:
      // A function's attributes are those of what its decorators made of it.
      if (const Entity made = decorated_value(owner, depth + 1))
        return member(made, name, depth + 1);
      return {};
    default:
      return {};
  }
}

// Decorators are tried in stored order and the first that yields an entity decides; one that leads
// to nothing usable passes on to the next.
Entity ProjectIndex::decorated_value(const Entity& function, int depth) {
  if (depth > kMaxDepth) return {};
  const auto it = function.file->decorators.find(function.symbol->start_line);
  if (it == function.file->decorators.end()) return {};
  for (std::string_view decorator : it->second) {
    // A property stands for what its getter returns.
    if (decorator == "property" || decorator == "cached_property" ||
        decorator.ends_with(".cached_property"))
      return call_result(function, depth + 1);
    // The decorator text resolves at module level of the decorated function's file; a class used
    // as decorator makes the function an instance of that class.
    const Entity callee = dotted_at(*function.file, kModuleLevel, decorator, depth + 1);
    if (callee.kind == Entity::Kind::class_object)
      return {Entity::Kind::instance, callee.file, callee.symbol};
    if (callee.kind != Entity::Kind::function || !callee.symbol->signature ||
        !callee.symbol->signature->return_annotation)
      continue;
    // The first class the annotation names: Group in "Callable[[F], Group]" or in
    // "Union[Group, Callable[..., Group]]".
    const std::string_view text = *callee.symbol->signature->return_annotation;
    // Each run of letters, digits, underscores and dots is tried in turn: for "Callable[[F],
    // Group]" that is Callable, F and Group, and the first that resolves to a class gives an
    // instance. If none does, the next decorator is tried.
    std::size_t at = 0;
    while (at < text.size()) {
      const auto start_of_name = [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
      };
      if (!start_of_name(text[at])) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                   text[end] == '_' || text[end] == '.'))
        ++end;
      const Entity named =
          dotted_at(*callee.file, kModuleLevel, text.substr(at, end - at), depth + 1);
      if (named.kind == Entity::Kind::class_object)
        return {Entity::Kind::instance, named.file, named.symbol};
      at = end;
    }
  }
  return {};
}

// Calling a class gives an instance; calling a function gives what its return annotation names, of
// whatever kind, else an instance found among its returns; anything else gives nothing.
Entity ProjectIndex::call_result(const Entity& callee, int depth) {
  if (depth > kMaxDepth) return {};
  if (callee.kind == Entity::Kind::class_object)
    return {Entity::Kind::instance, callee.file, callee.symbol};
  if (callee.kind != Entity::Kind::function) return {};
  if (callee.symbol->signature && callee.symbol->signature->return_annotation)
    if (Entity value =
            annotation(*callee.file, *callee.symbol->signature->return_annotation, depth))
      return value;
  // Without an annotation, what its return statements show.
  return returned_value(*callee.file, *callee.symbol, depth + 1);
}

// For an assignment, target_name is read as an annotation and wins when it names a class;
// otherwise the receiver text is followed. A with-statement fact goes through entered_value, and a
// for-loop fact keeps only the items of a collection.
Entity ProjectIndex::value_of(const ProjectFile& file, const Reference& fact, int depth) {
  if (depth > kMaxDepth) return {};
  if (fact.kind == ReferenceKind::assignment && fact.target_name)
    if (Entity value = annotation(file, fact.target_name->view(), depth + 1)) return value;
  if (!fact.receiver) return {};
  Entity value = value_expression(file, fact.line, fact.receiver->view(), depth + 1);
  if (fact.kind == ReferenceKind::entered) return entered_value(value, depth + 1);
  if (fact.kind == ReferenceKind::iterated) {
    // Iterating a container gives its items; anything else is not followed.
    if (value.kind != Entity::Kind::collection) return {};
    value.kind = Entity::Kind::instance;
  }
  return value;
}

// For an instance, __enter__ is looked up before __aenter__ and the first found decides: its
// annotated instance if any, else the value itself, as when it returns self. A class with neither
// also gives the value itself; other kinds give nothing.
Entity ProjectIndex::entered_value(const Entity& value, int depth) {
  if (depth > kMaxDepth) return {};
  // A generator made a context manager gives what it yields.
  if (value.kind == Entity::Kind::collection)
    return {Entity::Kind::instance, value.file, value.symbol};
  if (value.kind != Entity::Kind::instance) return {};
  for (std::string_view name : {"__enter__", "__aenter__"}) {
    const ProjectFile* found_in = nullptr;
    const PythonSymbol* method = find_in_class(*value.file, *value.symbol, name, &found_in, depth);
    if (method == nullptr) continue;
    if (method->signature && method->signature->return_annotation)
      if (Entity entered = annotation(*found_in, *method->signature->return_annotation, depth + 1);
          entered.kind == Entity::Kind::instance)
        return entered;
    break;
  }
  return value;
}

// Only a call with empty parentheses is recognised; "make(1)" does not end in "()" and is handed
// whole to dotted_at.
Entity ProjectIndex::value_expression(const ProjectFile& file, std::uint64_t line,
                                      std::string_view text, int depth) {
  if (depth > kMaxDepth) return {};
  if (text.ends_with("()"))
    return call_result(dotted_at(file, line, text.substr(0, text.size() - 2), depth), depth);
  return dotted_at(file, line, text, depth);
}

// Returns are tried from the last stored to the first, and the first whose value is an instance
// wins; when none gives one, the empty result is memoised like any other.
Entity ProjectIndex::returned_value(const ProjectFile& file, const PythonSymbol& function,
                                    int depth) {
  if (depth > kMaxDepth) return {};
  if (const auto it = results_.find(&function); it != results_.end()) return it->second;
  results_.emplace(&function, Entity{});  // a function that returns its own result ends here
  Entity value;
  if (const auto it = file.returns.find(&function); it != file.returns.end()) {
    for (auto fact = it->second.rbegin(); fact != it->second.rend() && !value; ++fact) {
      const Entity candidate =
          value_expression(file, (*fact)->line, (*fact)->receiver->view(), depth + 1);
      if (candidate.kind == Entity::Kind::instance) value = candidate;
    }
  }
  results_[&function] = value;
  return value;
}

// Annotation names resolve at module level of the given file, ignoring local scopes, and must
// reach a class; the kind comes from the annotation's shape.
Entity ProjectIndex::annotation(const ProjectFile& file, std::string_view text, int depth) {
  const AnnotatedType type = annotated_type(text);
  if (type.name.empty()) return {};
  const Entity named = dotted_at(file, kModuleLevel, type.name, depth);
  if (named.kind != Entity::Kind::class_object) return {};
  return {type.kind, named.file, named.symbol};
}

// Both a bare fixture decorator and a dotted one such as pytest.fixture count.
bool ProjectIndex::is_fixture(const ProjectFile& file, const PythonSymbol& function) const {
  const auto it = file.decorators.find(function.start_line);
  if (it == file.decorators.end()) return false;
  for (std::string_view name : it->second)
    if (name == "fixture" || name.ends_with(".fixture")) return true;
  return false;
}

// The first place holding a fixture of that name wins, so a test file's own fixture shadows a
// conftest.py one.
Entity ProjectIndex::fixture(const ProjectFile& file, std::string_view name, int depth) {
  if (depth > kMaxDepth) return {};
  const ProjectFile* found_in = nullptr;
  const PythonSymbol* function = fixture_function(file, name, &found_in);
  return function == nullptr ? Entity{} : fixture_value(*found_in, *function, depth);
}

// Example for tests/unit/test_a.py: the file, then tests/unit/conftest.py, tests/conftest.py and
// conftest.py, each only if indexed; a conftest.py is not listed again as its own neighbour.
std::vector<const ProjectFile*> ProjectIndex::fixture_places(const ProjectFile& file) const {
  // The test's own file first, then conftest.py in its folder and in each folder above.
  std::vector<std::string_view> parts = path_components(file.path);
  std::vector<const ProjectFile*> places{&file};
  while (!parts.empty()) {
    parts.pop_back();
    std::string conftest;
    for (std::string_view part : parts) {
      conftest += part;
      conftest += '/';
    }
    conftest += "conftest.py";
    if (const ProjectFile* found = this->file(conftest); found != nullptr && found != &file)
      places.push_back(found);
  }
  return places;
}

// Only a symbol whose qualified name equals the fixture name and whose kind is function can match,
// so fixture methods are not found here.
const PythonSymbol* ProjectIndex::fixture_function(const ProjectFile& file, std::string_view name,
                                                   const ProjectFile** found_in) const {
  for (const ProjectFile* place : fixture_places(file)) {
    const auto it = place->by_name.find(std::string(name));
    if (it == place->by_name.end() || it->second->kind != SymbolKind::function ||
        !is_fixture(*place, *it->second))
      continue;
    *found_in = place;
    return it->second;
  }
  return nullptr;
}

// A fixture counts when a recorded autouse line equals its start line. Module-level ones come from
// every place, paired with a null class; autouse methods only from the test's own file, paired
// with their class.
std::vector<std::pair<const PythonSymbol*, const PythonSymbol*>> ProjectIndex::autouse_fixtures(
    const ProjectFile& file) const {
  std::vector<std::pair<const PythonSymbol*, const PythonSymbol*>> out;
  const std::vector<const ProjectFile*> places = fixture_places(file);
  for (const ProjectFile* place : places) {
    if (place->autouse.empty()) continue;
    for (const PythonSymbol* symbol : place->symbols) {
      if (std::find(place->autouse.begin(), place->autouse.end(), symbol->start_line) ==
              place->autouse.end() ||
          !is_fixture(*place, *symbol))
        continue;
      if (symbol->kind == SymbolKind::function && !symbol->qualified_name.has_owner()) {
        out.emplace_back(nullptr, symbol);
      } else if (place == &file && symbol->kind == SymbolKind::method) {
        if (const PythonSymbol* cls = class_of_self(file, symbol)) out.emplace_back(cls, symbol);
      }
    }
  }
  return out;
}

// When the annotation gives nothing, returned_value decides; an annotation of type[C] keeps its
// class kind.
Entity ProjectIndex::fixture_value(const ProjectFile& file, const PythonSymbol& function,
                                   int depth) {
  if (depth > kMaxDepth) return {};
  if (const auto it = fixtures_.find(&function); it != fixtures_.end()) return it->second;
  fixtures_.emplace(&function, Entity{});  // a fixture that needs itself ends here
  Entity value;
  if (function.signature && function.signature->return_annotation)
    value = annotation(file, *function.signature->return_annotation, depth + 1);
  // A generator fixture gives the test what it yields.
  if (value.kind == Entity::Kind::collection) value.kind = Entity::Kind::instance;
  if (!value) value = returned_value(file, function, depth + 1);
  fixtures_[&function] = value;
  return value;
}

// The class's own body wins with its last stored assignment, whatever line is asked; otherwise
// bases are searched depth first and the first hit sets found_in.
const Reference* ProjectIndex::class_fact(const ProjectFile& file, const PythonSymbol& cls,
                                          const std::string& name, const ProjectFile** found_in,
                                          int depth) {
  if (depth > kMaxDepth) return nullptr;
  if (const auto it = file.assignments.find({&cls, name}); it != file.assignments.end()) {
    *found_in = &file;
    return it->second.back();
  }
  for (const Entity& base : bases(file, cls, depth))
    if (const Reference* fact = class_fact(*base.file, *base.symbol, name, found_in, depth + 1))
      return fact;
  return nullptr;
}

// Example: class A(Base[T], Mixin, metaclass=M) keeps Base and Mixin and drops the keyword. A base
// not resolving to another project class marks cls as naming an outside base, except object, a
// subscripted Generic and names starting with Protocol.
const std::vector<Entity>& ProjectIndex::bases(const ProjectFile& file, const PythonSymbol& cls,
                                               int depth) {
  if (const auto it = bases_.find(&cls); it != bases_.end()) return it->second;
  bases_.emplace(&cls, std::vector<Entity>{});  // a class among its own bases ends here
  std::vector<Entity> found;
  const std::string_view header = cls.signature_text;
  const std::size_t open = header.find('(');
  const std::size_t close = header.rfind(')');
  // Past the depth limit the empty list is stored and returned on later calls too.
  if (open != std::string_view::npos && close != std::string_view::npos && close > open &&
      depth <= kMaxDepth) {
    for (std::string_view base : split_top(header.substr(open + 1, close - open - 1), ',')) {
      if (base.empty() || base.find('=') != std::string_view::npos) continue;
      const auto bracket = base.find('[');
      const std::string_view subscript =
          bracket == std::string_view::npos ? "" : base.substr(bracket);
      if (bracket != std::string_view::npos) base = trim(base.substr(0, bracket));
      const Entity entity = dotted_at(file, kModuleLevel, base, depth);
      if (entity.kind == Entity::Kind::class_object && entity.symbol != &cls) {
        found.push_back(entity);
        continue;
      }
      // With no dot, rfind gives npos and adding one wraps to zero, so simple is the whole base.
      const std::string_view simple = base.substr(base.rfind('.') + 1);
      if (base != "object" && !(simple == "Generic" && !subscript.empty()) &&
          !simple.starts_with("Protocol"))
        outside_bases_.insert(&cls);
    }
  }
  std::vector<Entity>& stored = bases_[&cls];
  stored = std::move(found);
  return stored;
}

// bases() runs only to fill outside_bases_; its list is not used here.
bool ProjectIndex::names_outside_base(const ProjectFile& file, const PythonSymbol& cls) {
  bases(file, cls);
  return outside_bases_.contains(&cls);
}

// A name defined in the class body is found by qualified name without the memo; only answers from
// bases are memoised, with the file they were found in.
const PythonSymbol* ProjectIndex::find_in_class(const ProjectFile& file, const PythonSymbol& cls,
                                                std::string_view name, const ProjectFile** found_in,
                                                int depth) {
  if (depth > kMaxDepth) return nullptr;
  const std::string qualified = dotted(cls.qualified_name.str(), name);
  if (const auto it = file.by_name.find(qualified); it != file.by_name.end()) {
    *found_in = &file;
    return it->second;
  }
  auto key = std::make_pair(&cls, std::string(name));
  if (const auto it = methods_.find(key); it != methods_.end()) {
    *found_in = it->second.second;
    return it->second.first;
  }
  methods_.emplace(key, std::make_pair(nullptr, nullptr));  // a cycle of bases ends here
  // Bases in order, depth first: the method resolution order of single inheritance, and close
  // to it for the usual mixins.
  const std::vector<Entity>& own_bases = bases(file, cls, depth);  // map entries stay in place
  const PythonSymbol* found = nullptr;
  // The first base that has the name wins, leaving found_in as that search set it.
  for (const Entity& base : own_bases) {
    found = find_in_class(*base.file, *base.symbol, name, found_in, depth + 1);
    if (found != nullptr) break;
  }
  methods_[key] = {found, found != nullptr ? *found_in : nullptr};
  return found;
}

}  // namespace velquorin
