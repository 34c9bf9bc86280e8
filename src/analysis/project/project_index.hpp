// What the files of a revision define, import and bind, read as one project: modules by their
// names under the source roots, and the entity (module, class, function or instance of a class)
// that a name or a dotted expression stands for at a place in a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analysis/enclosing_symbols.hpp"
#include "analysis/source_roots.hpp"
#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

struct ProjectFile;

struct Entity {
  enum class Kind : std::uint8_t {
    none,    // nothing known
    opaque,  // bound in scope to something whose class is not known: hides outer bindings
    module,  // `file` is the module's file
    class_object,
    function,    // a function or a method
    instance,    // an instance of the class `symbol`
    collection,  // a list, iterator or other container of instances of the class `symbol`
  };
  Kind kind = Kind::none;
  const ProjectFile* file = nullptr;  // the file that defines `symbol`, or the module's file
  const PythonSymbol* symbol = nullptr;

  explicit operator bool() const { return kind != Kind::none && kind != Kind::opaque; }
};

struct PairHash {
  template <typename A, typename B>
  std::size_t operator()(const std::pair<A, B>& pair) const {
    return std::hash<A>{}(pair.first) * 31 + std::hash<B>{}(pair.second);
  }
};

struct ProjectFile {
  struct Binding {
    std::string_view module;
    std::string_view name;  // empty for "import module"
    std::uint64_t line = 0;
  };
  // A scope is the innermost symbol around a place, or null at module level.
  using ScopeKey = std::pair<const PythonSymbol*, std::string_view>;

  std::string_view path;
  std::string module;  // its module name, below a source root when it lies under one
  std::vector<const PythonSymbol*> symbols;
  std::unique_ptr<EnclosingSymbols> enclosing;
  std::unordered_map<std::string, const PythonSymbol*> by_name;  // by qualified name
  std::unordered_map<std::string_view, Binding> bindings;        // names bound by imports
  std::vector<std::string_view> star_modules;
  // Assignments by scope and target name ("x" in a function or at module level, "self.x" by
  // class), in line order.
  std::unordered_map<ScopeKey, std::vector<const Reference*>, PairHash> assignments;
  std::unordered_map<const PythonSymbol*, std::vector<const Reference*>> returns;  // by function
  std::unordered_map<std::uint64_t, std::vector<std::string_view>> decorators;     // by def line
  std::vector<std::uint64_t> autouse;  // def lines of the definitions decorated autouse=True

  // The innermost symbol around `line`, or null.
  const PythonSymbol* scope_at(std::uint64_t line) const;
};

class ProjectIndex {
 public:
  // Adds the files of one snapshot; paths, symbols and references must outlive the index.
  void add(const std::vector<std::string>& paths, const std::vector<PythonSymbol>& symbols,
           const ReferenceIndex& references);
  // Names the modules (under `roots` and by their plain paths) once every file is added.
  void finish(const SourceRoots& roots);

  const ProjectFile* file(std::string_view path) const;
  // Every file added, in the order of adding.
  const std::vector<std::unique_ptr<ProjectFile>>& files() const { return files_; }
  const ProjectFile* module(std::string_view name) const;

  // The entity that `name` stands for at `line` of `file`: local bindings of the enclosing
  // function, its parameters (annotated, or fixtures of a test), then the module's own.
  Entity name_at(const ProjectFile& file, std::uint64_t line, std::string_view name, int depth = 0);
  // True when `name` is a parameter or a local assignment of the function around `line`.
  bool bound_in_function(const ProjectFile& file, std::uint64_t line, std::string_view name) const;
  // The same for a dotted expression such as pkg.mod.Class or self.client.
  Entity dotted_at(const ProjectFile& file, std::uint64_t line, std::string_view text,
                   int depth = 0);
  // What a from-import or an import statement binds.
  Entity binding(const ProjectFile::Binding& binding, int depth = 0);
  Entity member(const Entity& owner, std::string_view name, int depth = 0);
  // The result of calling `callee`: an instance of a class, or of a function's return type
  // (annotated, or shown by its return statements).
  Entity call_result(const Entity& callee, int depth = 0);
  // A value as references record it: "a.b" for a name or attribute, "a.b()" for a call.
  Entity value_expression(const ProjectFile& file, std::uint64_t line, std::string_view text,
                          int depth = 0);
  // The method (or nested class) `name` as the class `cls` finds it: its own, else its bases'.
  const PythonSymbol* find_in_class(const ProjectFile& file, const PythonSymbol& cls,
                                    std::string_view name, const ProjectFile** found_in,
                                    int depth = 0);
  // The class of self inside the symbol `scope` (a method, or the class itself).
  const PythonSymbol* class_of_self(const ProjectFile& file, const PythonSymbol* scope) const;
  // The fixture function that a parameter `name` of a function in `file` receives: the file's
  // own, else that of the nearest conftest.py above it; null when none is found.
  const PythonSymbol* fixture_function(const ProjectFile& file, std::string_view name,
                                       const ProjectFile** found_in) const;
  bool is_fixture(const ProjectFile& file, const PythonSymbol& function) const;
  // The autouse fixtures that every test of `file` runs: module-level ones of the file and of
  // each conftest.py above it, and the fixture methods of its classes (paired with their class).
  std::vector<std::pair<const PythonSymbol*, const PythonSymbol*>> autouse_fixtures(
      const ProjectFile& file) const;
  // The base classes of `cls` that resolve.
  const std::vector<Entity>& bases(const ProjectFile& file, const PythonSymbol& cls, int depth = 0);
  // Whether `cls` itself names a base that does not resolve to a class of the project
  // (`object`, `Generic[...]`, `Protocol` and keyword arguments aside).
  bool names_outside_base(const ProjectFile& file, const PythonSymbol& cls);

 private:
  Entity export_of(const ProjectFile& module, std::string_view name, int depth);
  Entity module_level(const ProjectFile& file, std::uint64_t line, std::string_view name,
                      int depth);
  Entity value_of(const ProjectFile& file, const Reference& fact, int depth);
  Entity annotation(const ProjectFile& file, std::string_view text, int depth);
  // The assignment of `name` ("x" at class level, or "self.x") that `cls` or its bases make.
  const Reference* class_fact(const ProjectFile& file, const PythonSymbol& cls,
                              const std::string& name, const ProjectFile** found_in, int depth);
  // What "with" gives for a value: what __enter__ (or __aenter__) is annotated to return, else
  // the value itself.
  Entity entered_value(const Entity& value, int depth);
  // The files whose fixtures a test of `file` sees, nearest first.
  std::vector<const ProjectFile*> fixture_places(const ProjectFile& file) const;
  Entity fixture(const ProjectFile& file, std::string_view name, int depth);
  Entity fixture_value(const ProjectFile& file, const PythonSymbol& function, int depth);
  Entity returned_value(const ProjectFile& file, const PythonSymbol& function, int depth);
  // What the decorators of `function` make of it: what a property's getter returns, an instance
  // of a decorating class, or of the first class a decorator's return annotation names.
  Entity decorated_value(const Entity& function, int depth);

  std::vector<std::unique_ptr<ProjectFile>> files_;
  std::unordered_map<std::string_view, ProjectFile*> by_path_;
  std::unordered_map<std::string, const ProjectFile*> by_module_;
  std::unordered_map<std::pair<const ProjectFile*, std::string_view>, Entity, PairHash> exports_;
  std::unordered_map<const PythonSymbol*, std::vector<Entity>> bases_;
  std::unordered_set<const PythonSymbol*> outside_bases_;  // classes naming an outside base
  std::unordered_map<const PythonSymbol*, Entity> fixtures_;
  std::unordered_map<const PythonSymbol*, Entity> results_;
  std::unordered_map<std::pair<const PythonSymbol*, std::string>,
                     std::pair<const PythonSymbol*, const ProjectFile*>, PairHash>
      methods_;
};

}  // namespace velquorin
