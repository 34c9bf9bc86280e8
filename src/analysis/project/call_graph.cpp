// Builds the call graph: plain and attribute calls with every override a receiver's class
// can dispatch to, constructions to __init__ and __post_init__, functions used as values,
// nested definitions, fixtures by parameter name and the set-up methods of test classes.
#include "analysis/project/call_graph.hpp"

#include <span>
#include <string>
#include <utility>

#include "analysis/impact_rules.hpp"
#include "analysis/project/reference_target.hpp"

namespace velquorin {

namespace {

// Methods a test class runs around each of its tests.
constexpr std::string_view kSetUpMethods[] = {
    "setUp",           "setup_method",   "setup_class",   "setUpClass", "tearDown",
    "teardown_method", "teardown_class", "tearDownClass", "setup",      "teardown"};

class GraphBuilder {
 public:
  GraphBuilder(ProjectIndex& index, const std::unordered_set<std::string_view>& test_paths,
               const PytestFiles* collected)
      : index_(index), test_paths_(test_paths), collected_(collected) {}

  CallGraph build(const std::vector<const ReferenceIndex*>& references) {
    for (const auto& file : index_.files())
      for (const PythonSymbol* symbol : file->symbols)
        add_node(*file, *symbol);
    for (const auto& file : index_.files())
      for (const PythonSymbol* symbol : file->symbols)
        add_definition_edges(*file, *symbol);
    for (const ReferenceIndex* list : references)
      for (const Reference& reference : *list)
        add_reference_edges(reference);
    return finish();
  }

 private:
  void add_node(const ProjectFile& file, const PythonSymbol& symbol) {
    const auto id = static_cast<std::uint32_t>(graph_.nodes.size());
    if (!graph_.ids.try_emplace(&symbol, id).second) return;
    graph_.nodes.push_back(&symbol);
    graph_.files.push_back(&file);
    graph_.is_test.push_back(
        test_paths_.contains(file.path) && is_test(file, symbol) &&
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
    return cls != nullptr && is_test_class(file, *cls, 0);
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
      // An instance of a context manager is most often made to be entered.
      for (std::string_view name : {"__enter__", "__exit__", "__aenter__", "__aexit__"}) {
        const ProjectFile* found_in = nullptr;
        if (const PythonSymbol* method = index_.find_in_class(file, symbol, name, &found_in))
          edge(&symbol, method);
      }
      return;
    }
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
      for (std::string_view name : kSetUpMethods) {
        const ProjectFile* found_in = nullptr;
        if (const PythonSymbol* method = index_.find_in_class(file, *cls, name, &found_in))
          edge(&symbol, method);
      }
    }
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
    if (!call && !value && !entered && !iterated && !decorator) return;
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
    }
    if (reference.kind == ReferenceKind::call && target.receiver.kind == Entity::Kind::instance) {
      // Calling an instance runs __call__ of its class or of a subclass.
      const ProjectFile* found_in = nullptr;
      if (const PythonSymbol* method = index_.find_in_class(
              *target.receiver.file, *target.receiver.symbol, "__call__", &found_in))
        edge(caller, method);
      for (const PythonSymbol* override : overrides(target.receiver, "__call__"))
        edge(caller, override);
      return;
    }
    if (target.receiver.kind == Entity::Kind::instance)
      for (const PythonSymbol* override : overrides(target.receiver, reference.name))
        edge(caller, override);
    // A receiver whose class the code does not show may be of any class that defines the
    // method: every method of that name, unless the name is a common one. A call of the
    // caller's own name (a delegation) reaches them from the caller's class, as names
    // resolution places it: only constructing that class joins the interface's chains.
    if (reference.kind == ReferenceKind::attribute_call && !target.receiver &&
        reached.kind == Entity::Kind::none && !is_common_name(reference.name) &&
        !(reference.name.starts_with("__") && reference.name.ends_with("__"))) {
      const PythonSymbol* from = caller->qualified_name.name() == reference.name
                                     ? file_->enclosing->find(reference.line, reference.name)
                                     : caller;
      if (from != nullptr)
        for (const PythonSymbol* method : methods_named(reference.name))
          edge(from, method);
    }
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
    auto key = std::make_pair(receiver.symbol, std::string(name));
    const auto [it, inserted] = overrides_.try_emplace(std::move(key));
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

  CallGraph finish() {
    const std::size_t count = graph_.nodes.size();
    graph_.caller_start.assign(count + 1, 0);
    for (const auto& [to, from] : edges_)
      ++graph_.caller_start[to + 1];
    for (std::size_t i = 0; i < count; ++i)
      graph_.caller_start[i + 1] += graph_.caller_start[i];
    graph_.callers.resize(edges_.size());
    std::vector<std::uint32_t> next(graph_.caller_start.begin(), graph_.caller_start.end() - 1);
    for (const auto& [to, from] : edges_)
      graph_.callers[next[to]++] = from;
    return std::move(graph_);
  }

  ProjectIndex& index_;
  const std::unordered_set<std::string_view>& test_paths_;
  const PytestFiles* collected_;
  CallGraph graph_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges_;  // (callee, caller)
  const ProjectFile* file_ = nullptr;
  const void* file_text_ = nullptr;
  std::unordered_map<const PythonSymbol*,
                     std::vector<std::pair<const ProjectFile*, const PythonSymbol*>>>
      subclasses_;
  std::unordered_map<std::pair<const PythonSymbol*, std::string>, std::vector<const PythonSymbol*>,
                     PairHash>
      overrides_;
  std::unordered_map<std::string_view, std::vector<const PythonSymbol*>> methods_by_name_;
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
                           const PytestFiles* collected) {
  return GraphBuilder(index, test_paths, collected).build(references);
}

}  // namespace velquorin
