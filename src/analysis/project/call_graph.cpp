// Builds the call graph: plain and attribute calls with every override a receiver's class
// can dispatch to, constructions to __init__ and __post_init__, functions used as values,
// nested definitions, fixtures by parameter name and the set-up methods of test classes.
#include "analysis/project/call_graph.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "analysis/impact_rules.hpp"
#include "analysis/project/builtin_method_names.hpp"
#include "analysis/project/property_accessors.hpp"
#include "analysis/project/reference_target.hpp"
#include "core/text.hpp"

namespace velquorin {

namespace {

// Methods a test class runs around each of its tests.
constexpr std::string_view kSetUpMethods[] = {
    "setUp",           "setup_method",   "setup_class",   "setUpClass", "tearDown",
    "teardown_method", "teardown_class", "tearDownClass", "setup",      "teardown"};

// Methods that code outside the project calls on an instance it was handed.
bool is_protocol_method(std::string_view name) {
  if (name.size() > 4 && name.starts_with("__") && name.ends_with("__"))
    return name != "__init__" && name != "__new__" && name != "__init_subclass__" &&
           name != "__class_getitem__" && name != "__set_name__" && name != "__post_init__";
  return is_builtin_method_name(name);
}

// What a special method's use runs besides the method itself: `fallbacks` when the class does
// not define it (iteration falls back to __getitem__, truth to __len__), and `also` beside it.
struct SpecialMethod {
  std::string_view name;
  std::array<std::string_view, 2> fallbacks;
  std::string_view also;
};
constexpr SpecialMethod kSpecialMethods[] = {
    {"__str__", {"__repr__"}, "__format__"},
    {"__bool__", {"__len__"}, {}},
    {"__iter__", {"__getitem__"}, "__next__"},
    {"__contains__", {"__iter__", "__getitem__"}, {}},
    {"__ne__", {"__eq__"}, {}},
    {"__enter__", {}, "__exit__"},
};

// The special methods that a mapping's or sequence's inherited methods run on their instance
// (collections.abc mixins): `headers.get(k)` runs __getitem__ of a class that defines no get.
struct MixinMethod {
  std::string_view name;
  std::array<std::string_view, 3> specials;
};
constexpr MixinMethod kMixinMethods[] = {
    {"get", {"__getitem__"}},
    {"keys", {"__iter__", "__len__"}},
    {"items", {"__iter__", "__getitem__", "__len__"}},
    {"values", {"__iter__", "__getitem__", "__len__"}},
    {"update", {"__setitem__"}},
    {"pop", {"__getitem__", "__delitem__"}},
    {"popitem", {"__iter__", "__getitem__", "__delitem__"}},
    {"setdefault", {"__getitem__", "__setitem__"}},
    {"clear", {"__iter__", "__getitem__", "__delitem__"}},
    {"index", {"__getitem__", "__len__"}},
    {"count", {"__getitem__", "__len__"}},
};

bool is_attribute_use(ReferenceKind kind) {
  return kind == ReferenceKind::attribute_read || kind == ReferenceKind::attribute_write ||
         kind == ReferenceKind::attribute_delete;
}

// The share of the references (in percent) that the index itself resolves when a twin index
// takes the others: it makes the nodes and the definition edges besides.
constexpr std::size_t kEarlierShare = 35;

// What a builder found: edges (callee, caller) in the order found, and the entries of each group
// of callers of a method name, (the number of edges found before it, caller), by group.
struct FoundEdges {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  std::vector<std::string_view> group_names;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> group_entries;
};

class GraphBuilder {
 public:
  GraphBuilder(ProjectIndex& index, const std::unordered_set<std::string_view>& test_paths,
               const PytestFiles* collected)
      : index_(index), test_paths_(test_paths), collected_(collected), properties_(index) {}

  // The nodes of every symbol, numbered in the index's order; with `tests`, which are tests.
  void add_nodes(bool tests) {
    for (const auto& file : index_.files())
      for (const PythonSymbol* symbol : file->symbols)
        add_node(*file, *symbol, tests);
  }

  void add_definitions() {
    for (const auto& file : index_.files())
      for (const PythonSymbol* symbol : file->symbols)
        add_definition_edges(*file, *symbol);
  }

  // The edges of the references at positions [begin, end) of the lists taken one after the
  // other.
  void add_references(const std::vector<const ReferenceIndex*>& references, std::size_t begin,
                      std::size_t end) {
    std::size_t at = 0;
    for (const ReferenceIndex* list : references) {
      for (const Reference& reference : *list) {
        if (at >= end) return;
        if (at++ >= begin) add_reference_edges(reference);
      }
    }
  }

  // The edges found so far and the groups' entries, taken out of the builder.
  FoundEdges take_found() {
    FoundEdges found{std::move(edges_), std::vector<std::string_view>(group_entries_.size()),
                     std::move(group_entries_)};
    for (const auto& [name, group] : group_ids_)
      found.group_names[group] = name;
    return found;
  }

  // Takes over the edges that a builder over an index of the same files found after all of
  // this one's: as if this one had gone on to find them.
  void append(const FoundEdges& later) {
    const auto offset = static_cast<std::uint32_t>(edges_.size());
    edges_.insert(edges_.end(), later.edges.begin(), later.edges.end());
    // Its groups in the order it met them, which is the order this one would have.
    for (std::uint32_t group = 0; group < later.group_names.size(); ++group) {
      const auto [it, inserted] = group_ids_.try_emplace(
          later.group_names[group], static_cast<std::uint32_t>(group_entries_.size()));
      if (inserted) group_entries_.emplace_back();
      for (const auto& [position, caller] : later.group_entries[group])
        group_entries_[it->second].emplace_back(position + offset, caller);
    }
  }

  CallGraph finish() {
    add_uncalled_method_edges();
    return collect();
  }

 private:
  void add_node(const ProjectFile& file, const PythonSymbol& symbol, bool tests) {
    const auto id = static_cast<std::uint32_t>(graph_.nodes.size());
    if (!graph_.ids.try_emplace(&symbol, id).second) return;
    graph_.nodes.push_back(&symbol);
    graph_.files.push_back(&file);
    graph_.is_test.push_back(
        tests && test_paths_.contains(file.path) && is_test(file, symbol) &&
        (collected_ == nullptr || collected_by_pytest(*collected_, file.path)));
  }

  void edge(const PythonSymbol* caller, const PythonSymbol* callee) {
    const std::uint32_t from = graph_.id(caller);
    const std::uint32_t to = graph_.id(callee);
    if (from != CallGraph::kNone && to != CallGraph::kNone && from != to)
      edges_.emplace_back(to, from);
  }

  // Pytest's test functions and the test methods of Test* classes and TestCase subclasses.
  bool is_test(const ProjectFile& file, const PythonSymbol& symbol) {
    if (symbol.kind == SymbolKind::class_ || !symbol.qualified_name.name().starts_with("test"))
      return false;
    if (symbol.kind == SymbolKind::function) return !symbol.qualified_name.has_owner();
    const PythonSymbol* cls = index_.class_of_self(file, &symbol);
    if (cls == nullptr) return false;
    const auto [known, inserted] = test_classes_.try_emplace(cls, false);
    if (inserted) known->second = is_test_class(file, *cls, 0);
    return known->second;
  }

  bool is_test_class(const ProjectFile& file, const PythonSymbol& cls, int depth) {
    if (cls.qualified_name.name().starts_with("Test")) return true;
    if (cls.signature_text.find("TestCase") != std::string::npos) return true;
    if (depth > 16) return false;
    for (const Entity& base : index_.bases(file, cls))
      if (is_test_class(*base.file, *base.symbol, depth + 1)) return true;
    return false;
  }

  void add_definition_edges(const ProjectFile& file, const PythonSymbol& symbol) {
    // A function defined inside another runs when that one calls or returns it.
    if (file.enclosing) {
      const PythonSymbol* parent =
          file.enclosing->find(symbol.start_line, symbol.qualified_name.name());
      if (parent != nullptr && parent != &symbol && parent->kind != SymbolKind::class_)
        edge(parent, &symbol);
    }
    if (symbol.kind == SymbolKind::class_) {
      // An instance of a class is one of its bases too, whose protocol methods it inherits.
      for (const Entity& base : index_.bases(file, symbol))
        edge(&symbol, base.symbol);
      // An instance of a context manager is most often made to be entered.
      for (std::string_view name : {"__enter__", "__exit__", "__aenter__", "__aexit__"}) {
        const ProjectFile* found_in = nullptr;
        if (const PythonSymbol* method = index_.find_in_class(file, symbol, name, &found_in))
          edge(&symbol, method);
      }
      return;
    }
    // A class that extends one from outside the project (a stream, a mapping) hands its
    // instances to code that calls their protocol methods: the special methods and those named
    // like the built-in types' (a stream's write and flush).
    if (symbol.kind == SymbolKind::method && is_protocol_method(symbol.qualified_name.name()))
      if (const PythonSymbol* cls = index_.class_of_self(file, &symbol);
          cls != nullptr && extends_outside_class(file, *cls, 0))
        edge(cls, &symbol);
    if (!test_paths_.contains(file.path)) return;
    // Fixtures by parameter name, for tests, fixtures and helpers of the test files alike.
    if (symbol.signature) {
      for (const Parameter& parameter : symbol.signature->parameters) {
        if (parameter.name == "self" || parameter.name == "cls") continue;
        const ProjectFile* found_in = nullptr;
        if (const PythonSymbol* fixture = index_.fixture_function(file, parameter.name, &found_in);
            fixture != nullptr && fixture != &symbol)
          edge(&symbol, fixture);
      }
    }
    const std::uint32_t node = graph_.id(&symbol);
    if (node == CallGraph::kNone || !graph_.is_test[node]) return;
    // Autouse fixtures in scope run around every test, those of a class around its own.
    const PythonSymbol* cls = index_.class_of_self(file, &symbol);
    auto [autouse, inserted] = autouse_.try_emplace(&file);
    if (inserted) autouse->second = index_.autouse_fixtures(file);
    for (const auto& [owner, fixture] : autouse->second)
      if (owner == nullptr || owner == cls) edge(&symbol, fixture);
    if (symbol.kind == SymbolKind::method && cls != nullptr) {
      const auto [set_up, added] = set_up_methods_.try_emplace(cls);
      if (added) {
        for (std::string_view name : kSetUpMethods) {
          const ProjectFile* found_in = nullptr;
          if (const PythonSymbol* method = index_.find_in_class(file, *cls, name, &found_in))
            set_up->second.push_back(method);
        }
      }
      for (const PythonSymbol* method : set_up->second)
        edge(&symbol, method);
    }
  }

  // Whether `cls` or one of its bases in the project names a base that the project does not
  // define (`object`, `Generic[...]`, `Protocol` and keyword arguments aside).
  bool extends_outside_class(const ProjectFile& file, const PythonSymbol& cls, int depth) {
    if (depth > 16) return false;
    const auto [known, inserted] = outside_.try_emplace(&cls, false);
    if (!inserted) return known->second;
    const std::vector<Entity>& bases = index_.bases(file, cls);
    bool outside = index_.names_outside_base(file, cls);
    for (std::size_t i = 0; !outside && i < bases.size(); ++i)
      outside = extends_outside_class(*bases[i].file, *bases[i].symbol, depth + 1);
    outside_[&cls] = outside;
    return outside;
  }

  void add_reference_edges(const Reference& reference) {
    const bool call =
        reference.kind == ReferenceKind::call || reference.kind == ReferenceKind::attribute_call;
    const bool value = (reference.kind == ReferenceKind::assignment ||
                        reference.kind == ReferenceKind::returned) &&
                       reference.receiver && !reference.receiver->view().ends_with("()");
    const bool entered = reference.kind == ReferenceKind::entered && reference.receiver;
    const bool iterated = reference.kind == ReferenceKind::iterated && reference.receiver;
    const bool decorator = reference.kind == ReferenceKind::decorator;
    const bool use =
        is_attribute_use(reference.kind) || reference.kind == ReferenceKind::special_use;
    if (!call && !value && !entered && !iterated && !decorator && !use) return;
    if (file_ == nullptr || file_text_ != reference.path.identity()) {
      file_ = index_.file(reference.path.view());
      file_text_ = reference.path.identity();
    }
    if (file_ == nullptr || !file_->enclosing) return;
    // The innermost definition around the reference calls: a method that delegates to a
    // same-named method of another object (close() calling self.pool.close()) is its caller.
    const PythonSymbol* caller = file_->enclosing->find(reference.line, {});
    if (caller == nullptr) return;
    if (decorator) {
      // Calling a decorated function runs what its decorator wrapped it in.
      const Entity wrapper = index_.dotted_at(*file_, reference.line, reference.name);
      if (wrapper.kind == Entity::Kind::function) edge(caller, wrapper.symbol);
      return;
    }
    if (use) {
      add_use_edges(reference, caller);
      return;
    }
    if (entered || iterated) {
      // "with" runs the entering and leaving methods of the value's class, "for" its
      // iteration methods.
      const Entity value =
          index_.value_expression(*file_, reference.line, reference.receiver->view());
      if (value.kind != Entity::Kind::instance) return;
      static constexpr std::string_view kEntering[] = {"__enter__", "__exit__", "__aenter__",
                                                       "__aexit__"};
      static constexpr std::string_view kIterating[] = {"__iter__", "__aiter__"};
      for (std::string_view name : entered ? std::span<const std::string_view>(kEntering)
                                           : std::span<const std::string_view>(kIterating)) {
        const ProjectFile* found_in = nullptr;
        if (const PythonSymbol* method =
                index_.find_in_class(*value.file, *value.symbol, name, &found_in))
          edge(caller, method);
      }
      return;
    }
    if (value) {
      // A function passed on or stored is taken to run from where it is named, and a class
      // that a function binds or returns to be constructed there.
      const Entity named =
          index_.value_expression(*file_, reference.line, reference.receiver->view());
      if (named.kind == Entity::Kind::function) edge(caller, named.symbol);
      if (named.kind == Entity::Kind::class_object && caller->kind != SymbolKind::class_)
        construct(caller, named);
      return;
    }
    const ReferenceTarget target = reference_target(index_, *file_, reference);
    const Entity& reached = target.reached;
    if (reached.kind == Entity::Kind::function) {
      edge(caller, reached.symbol);
    } else if (reached.kind == Entity::Kind::class_object) {
      construct(caller, reached);
    } else if (reference.kind == ReferenceKind::call) {
      add_made_function_edge(reference, caller);
    }
    if (reference.kind == ReferenceKind::call && target.receiver.kind == Entity::Kind::instance) {
      // Calling an instance runs __call__ of its class or of a subclass.
      reach_method(target.receiver, "__call__", caller);
      return;
    }
    if (target.receiver.kind == Entity::Kind::instance) {
      for (const PythonSymbol* override : overrides(target.receiver, reference.name))
        edge(caller, override);
      if (reached.kind == Entity::Kind::none)
        for (const MixinMethod& mixin : kMixinMethods)
          if (mixin.name == reference.name)
            for (std::string_view special : mixin.specials)
              if (!special.empty()) reach_method(target.receiver, special, caller);
    }
    // A receiver whose class the code does not show may be of any class that defines the
    // method: every method of that name, unless the name is a common one or a method of the
    // built-in types, which such a call most often means.
    if (reference.kind == ReferenceKind::attribute_call && !target.receiver &&
        reached.kind == Entity::Kind::none && !is_common_name(reference.name) &&
        !(reference.name.starts_with("__") && reference.name.ends_with("__"))) {
      if (!is_builtin_method_name(reference.name)) {
        group_edge(caller, reference.name);
      } else {
        // A built-in type's method name most often means a built-in value: only the methods
        // of classes whose module the file imports (or defines) are candidates.
        for (const PythonSymbol* method : methods_named(reference.name))
          if (const std::uint32_t node = graph_.id(method);
              node != CallGraph::kNone && sees(*file_, *graph_.files[node]))
            edge(caller, method);
      }
    }
  }

  // Whether `file` is `other` or imports its module (or a name from it).
  bool sees(const ProjectFile& file, const ProjectFile& other) {
    if (&file == &other) return true;
    const auto [it, inserted] = imported_modules_.try_emplace(&file);
    if (inserted) {
      for (const auto& [name, binding] : file.bindings) {
        it->second.emplace(binding.module);
        if (!binding.name.empty())
          it->second.emplace(std::string(binding.module) + "." + std::string(binding.name));
      }
    }
    return it->second.contains(other.module);
  }

  // Calling a name bound to what a project function returned (`stdout = make_stream()` at
  // module level, then `stdout()`) runs a function that one defines: its closure, which is part
  // of it. The holding assignment is in the caller's scope, at module level, or at the module
  // level of the module the name is imported from.
  void add_made_function_edge(const Reference& reference, const PythonSymbol* caller) {
    const ProjectFile* file = file_;
    const std::string_view name = reference.name;
    auto it = file->assignments.find({file->scope_at(reference.line), name});
    if (it == file->assignments.end()) it = file->assignments.find({nullptr, name});
    if (it == file->assignments.end()) {
      // A name imported from the module that binds it.
      const auto bound = file->bindings.find(name);
      if (bound == file->bindings.end() || bound->second.name.empty()) return;
      file = index_.module(bound->second.module);
      if (file == nullptr) return;
      it = file->assignments.find({nullptr, bound->second.name});
      if (it == file->assignments.end()) return;
    }
    const Reference* fact = it->second.back();
    if (!fact->receiver || !fact->receiver->view().ends_with("()")) return;
    std::string_view callee = fact->receiver->view();
    callee.remove_suffix(2);
    const Entity maker = index_.value_expression(*file, fact->line, callee);
    if (maker.kind == Entity::Kind::function) edge(caller, maker.symbol);
  }

  // Edges from `caller` to every method named `name`, held once in the name's group.
  void group_edge(const PythonSymbol* caller, std::string_view name) {
    const std::uint32_t from = graph_.id(caller);
    if (from == CallGraph::kNone || methods_named(name).empty()) return;
    const auto [it, inserted] =
        group_ids_.try_emplace(name, static_cast<std::uint32_t>(group_entries_.size()));
    if (inserted) group_entries_.emplace_back();
    // The entry comes after the edges added so far and before the next one.
    group_entries_[it->second].emplace_back(static_cast<std::uint32_t>(edges_.size()), from);
  }

  // A property's accessor for an attribute use, a special method for an operator's.
  void add_use_edges(const Reference& reference, const PythonSymbol* caller) {
    const Entity owner = reference.receiver ? index_.value_expression(*file_, reference.line,
                                                                      reference.receiver->view())
                                            : Entity{};
    if (reference.kind == ReferenceKind::special_use) {
      if (owner.kind == Entity::Kind::instance) add_special_edges(owner, reference.name, caller);
      return;
    }
    const auto accessor_edge = [&](const PythonSymbol* definition) {
      if (const PropertyAccessors* property = properties_.of(definition))
        if (const PythonSymbol* accessor = property->for_use(reference.kind))
          edge(caller, accessor);
    };
    if (owner.kind == Entity::Kind::instance) {
      const ProjectFile* found_in = nullptr;
      accessor_edge(index_.find_in_class(*owner.file, *owner.symbol, reference.name, &found_in));
      for (const PythonSymbol* override : overrides(owner, reference.name))
        accessor_edge(override);
      return;
    }
    // As for a method call, a receiver whose class the code does not show may be any class
    // with a property of that name, unless the name is a common one.
    if (!owner && !is_common_name(reference.name))
      for (const PropertyAccessors* property : properties_.named(reference.name))
        if (const PythonSymbol* accessor = property->for_use(reference.kind))
          edge(caller, accessor);
  }

  void add_special_edges(const Entity& owner, std::string_view name, const PythonSymbol* caller) {
    const SpecialMethod* special = nullptr;
    for (const SpecialMethod& known : kSpecialMethods)
      if (known.name == name) special = &known;
    if (!reach_method(owner, name, caller) && special != nullptr)
      for (std::string_view fallback : special->fallbacks)
        if (!fallback.empty()) reach_method(owner, fallback, caller);
    if (special != nullptr && !special->also.empty()) reach_method(owner, special->also, caller);
  }

  // Edges to the method `name` that an instance `owner` runs, and to its overrides; true when
  // the class or a base defines it.
  bool reach_method(const Entity& owner, std::string_view name, const PythonSymbol* caller) {
    const ProjectFile* found_in = nullptr;
    const PythonSymbol* method = index_.find_in_class(*owner.file, *owner.symbol, name, &found_in);
    if (method != nullptr) edge(caller, method);
    for (const PythonSymbol* override : overrides(owner, name))
      edge(caller, override);
    return method != nullptr;
  }

  // The edges of constructing the class `cls`: to the class and its __init__ and __post_init__.
  void construct(const PythonSymbol* caller, const Entity& cls) {
    edge(caller, cls.symbol);
    for (std::string_view name : {"__init__", "__post_init__"}) {
      const ProjectFile* found_in = nullptr;
      if (const PythonSymbol* method =
              index_.find_in_class(*cls.file, *cls.symbol, name, &found_in))
        edge(caller, method);
    }
  }

  const std::vector<const PythonSymbol*>& methods_named(std::string_view name) {
    if (methods_by_name_.empty()) {
      methods_by_name_.try_emplace({});  // marks the index as built
      for (const auto& file : index_.files())
        for (const PythonSymbol* symbol : file->symbols)
          if (symbol->kind == SymbolKind::method)
            methods_by_name_[symbol->qualified_name.name()].push_back(symbol);
    }
    static const std::vector<const PythonSymbol*> kNone;
    const auto it = methods_by_name_.find(name);
    return it == methods_by_name_.end() ? kNone : it->second;
  }

  // The definitions of `name` in the subclasses of the receiver's class, at every depth.
  const std::vector<const PythonSymbol*>& overrides(const Entity& receiver, std::string_view name) {
    if (subclasses_.empty()) index_subclasses();
    static const std::vector<const PythonSymbol*> kNone;
    if (!subclasses_.contains(receiver.symbol)) return kNone;
    const auto [it, inserted] = overrides_.try_emplace({receiver.symbol, name});
    if (!inserted) return it->second;
    std::vector<const PythonSymbol*> found;
    std::unordered_set<const PythonSymbol*> seen{receiver.symbol};
    std::vector<const PythonSymbol*> pending{receiver.symbol};
    while (!pending.empty()) {
      const PythonSymbol* cls = pending.back();
      pending.pop_back();
      const auto children = subclasses_.find(cls);
      if (children == subclasses_.end()) continue;
      for (const auto& [file, child] : children->second) {
        if (!seen.insert(child).second) continue;
        pending.push_back(child);
        std::string qualified = child->qualified_name.str();
        qualified.append(1, '.').append(name);
        if (const auto own = file->by_name.find(qualified); own != file->by_name.end())
          found.push_back(own->second);
      }
    }
    // Entries of an unordered map keep their place while it grows.
    it->second = std::move(found);
    return it->second;
  }

  void index_subclasses() {
    subclasses_.try_emplace(nullptr);  // marks the index as built
    for (const auto& file : index_.files())
      for (const PythonSymbol* symbol : file->symbols)
        if (symbol->kind == SymbolKind::class_)
          for (const Entity& base : index_.bases(*file, *symbol))
            subclasses_[base.symbol].emplace_back(file.get(), symbol);
  }

  // A method that nothing in the project calls is called by whoever holds an instance (the
  // standard library, a framework, a hook it was registered with): it is reached from where
  // its class is constructed.
  void add_uncalled_method_edges() {
    std::vector<bool> called(graph_.nodes.size(), false);
    for (const auto& [to, from] : edges_)
      called[to] = true;
    // Methods called by name on receivers of unknown class are called too.
    for (const auto& [name, group] : group_ids_)
      for (const PythonSymbol* method : methods_named(name))
        if (const std::uint32_t node = graph_.id(method); node != CallGraph::kNone)
          called[node] = true;
    for (std::uint32_t node = 0; node < graph_.nodes.size(); ++node) {
      const PythonSymbol* symbol = graph_.nodes[node];
      if (called[node] || graph_.is_test[node] || symbol->kind != SymbolKind::method) continue;
      if (const PythonSymbol* cls = index_.class_of_self(*graph_.files[node], symbol))
        edge(cls, symbol);
    }
  }

  // The graph of the edges found: each node's callers in the order they were found.
  CallGraph collect() {
    const std::size_t count = graph_.nodes.size();
    // The edges by callee, as positions in the order they were added.
    std::vector<std::uint32_t> own_start(count + 1, 0);
    for (const auto& [to, from] : edges_)
      ++own_start[to + 1];
    for (std::size_t i = 0; i < count; ++i)
      own_start[i + 1] += own_start[i];
    std::vector<std::uint32_t> own(edges_.size());
    std::vector<std::uint32_t> next(own_start.begin(), own_start.end() - 1);
    for (std::uint32_t i = 0; i < edges_.size(); ++i)
      own[next[edges_[i].first]++] = i;
    // The group of each method whose name has one.
    std::vector<std::uint32_t> group_of(count, CallGraph::kNone);
    graph_.group_start.push_back(0);
    for (const auto& [name, group] : group_ids_)
      for (const PythonSymbol* method : methods_named(name))
        if (const std::uint32_t node = graph_.id(method); node != CallGraph::kNone)
          group_of[node] = group;
    for (const auto& entries : group_entries_) {
      for (const auto& [position, caller] : entries)
        graph_.group_callers.push_back(caller);
      graph_.group_start.push_back(static_cast<std::uint32_t>(graph_.group_callers.size()));
    }

    // Each node's callers: its own edges in order, each group entry as a run between the own
    // edges it came between. A caller named again among the own edges adds nothing to a walk
    // that visits each node once: only its first place is kept.
    std::vector<std::uint32_t> last_callee(count, CallGraph::kNone);
    graph_.caller_start.assign(count + 1, 0);
    graph_.callers.reserve(edges_.size());
    for (std::uint32_t node = 0; node < count; ++node) {
      graph_.caller_start[node] = static_cast<std::uint32_t>(graph_.callers.size());
      const std::uint32_t group = group_of[node];
      const auto* entries = group == CallGraph::kNone ? nullptr : &group_entries_[group];
      std::uint32_t taken = 0;  // group entries placed so far
      const auto add_run = [&](std::uint32_t upto) {
        if (upto == taken) return;
        graph_.callers.push_back(CallGraph::kRun + static_cast<std::uint32_t>(graph_.runs.size()));
        graph_.runs.push_back(
            {group, graph_.group_start[group] + taken, graph_.group_start[group] + upto});
        taken = upto;
      };
      for (std::uint32_t k = own_start[node]; k < own_start[node + 1]; ++k) {
        const std::uint32_t position = own[k];
        if (entries != nullptr) {
          const auto before = std::upper_bound(
              entries->begin() + taken, entries->end(), position,
              [](std::uint32_t at, const auto& entry) { return at < entry.first; });
          add_run(static_cast<std::uint32_t>(before - entries->begin()));
        }
        const std::uint32_t caller = edges_[position].second;
        if (last_callee[caller] == node) continue;
        last_callee[caller] = node;
        graph_.callers.push_back(caller);
      }
      if (entries != nullptr) add_run(static_cast<std::uint32_t>(entries->size()));
    }
    graph_.caller_start[count] = static_cast<std::uint32_t>(graph_.callers.size());
    return std::move(graph_);
  }

  ProjectIndex& index_;
  const std::unordered_set<std::string_view>& test_paths_;
  const PytestFiles* collected_;
  const PropertyIndex properties_;
  CallGraph graph_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_;  // (callee, caller)
  const ProjectFile* file_ = nullptr;
  const void* file_text_ = nullptr;
  std::unordered_map<const PythonSymbol*,
                     std::vector<std::pair<const ProjectFile*, const PythonSymbol*>>>
      subclasses_;
  // By class and method name; the names are those of references, which outlive the builder.
  std::unordered_map<std::pair<const PythonSymbol*, std::string_view>,
                     std::vector<const PythonSymbol*>, PairHash>
      overrides_;
  std::unordered_map<const PythonSymbol*, bool> test_classes_;
  std::unordered_map<const PythonSymbol*, std::vector<const PythonSymbol*>> set_up_methods_;
  std::unordered_map<std::string_view, std::vector<const PythonSymbol*>> methods_by_name_;
  // The groups by method name, and each group's entries: (the number of edges added before
  // it, caller).
  std::unordered_map<std::string_view, std::uint32_t> group_ids_;
  std::unordered_map<const ProjectFile*, std::unordered_set<std::string>> imported_modules_;
  std::unordered_map<const PythonSymbol*, bool> outside_;  // extends_outside_class, per class
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> group_entries_;
  std::unordered_map<const ProjectFile*,
                     std::vector<std::pair<const PythonSymbol*, const PythonSymbol*>>>
      autouse_;  // the autouse fixtures of each test file
};

}  // namespace

std::uint32_t CallGraph::id(const PythonSymbol* symbol) const {
  const auto it = ids.find(symbol);
  return it == ids.end() ? kNone : it->second;
}

CallGraph build_call_graph(ProjectIndex& index,
                           const std::vector<const ReferenceIndex*>& references,
                           const std::unordered_set<std::string_view>& test_paths,
                           const PytestFiles* collected, std::unique_ptr<ProjectIndex> twin,
                           const RunTasks& run_tasks) {
  GraphBuilder builder(index, test_paths, collected);
  if (!twin) {
    builder.add_nodes(true);
    builder.add_definitions();
    builder.add_references(references, 0, std::numeric_limits<std::size_t>::max());
    return builder.finish();
  }
  // The twin resolves the later references while `index` makes the nodes and the definition
  // edges and resolves the earlier ones; the twin's nodes number the same symbols alike. What
  // the twin's side leaves behind is released there too.
  std::size_t total = 0;
  for (const ReferenceIndex* list : references)
    total += list->size();
  const std::size_t split = total * kEarlierShare / 100;
  FoundEdges later;
  std::vector<std::function<void()>> halves = {
      [&] {
        builder.add_nodes(true);
        builder.add_definitions();
        builder.add_references(references, 0, split);
      },
      [&] {
        GraphBuilder twin_builder(*twin, test_paths, collected);
        twin_builder.add_nodes(false);
        twin_builder.add_references(references, split, total);
        later = twin_builder.take_found();
        twin.reset();
      }};
  run_tasks(halves);
  builder.append(later);
  later = {};
  return builder.finish();
}

}  // namespace velquorin
