// One parsed file version: its text and tree-sitter tree, and the parse-error flag.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <tree_sitter/api.h>

#include "core/error.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;

struct ParsedModule {
  std::string path;
  // Where relative imports climb from when it differs from `path`: the path below the file's
  // source root (so "from . import x" in src/pkg/mod.py names pkg). Empty: `path`.
  std::string import_path;
  std::string source;
  TreePtr tree;
  bool has_parse_errors = false;

  TSNode root() const { return ts_tree_root_node(tree.get()); }
};

// The Python grammar linked into the program.
extern "C" const TSLanguage* tree_sitter_python(void);

// Parses `source` with a fresh parser. Fails only when the runtime refuses the grammar or
// returns no tree; Python syntax errors only set `has_parse_errors`.
Result<ParsedModule> parse_module(std::string path, std::string source);

struct RevisionSnapshot;

// Counts the module, notes its parse errors and moves its symbols into the snapshot.
void record_parsed_module(RevisionSnapshot& snapshot, const ParsedModule& module,
                          std::vector<PythonSymbol>&& symbols);

// The same for a file whose module is already gone: its path and parse-error flag.
void record_parsed_file(RevisionSnapshot& snapshot, const std::string& path, bool has_parse_errors,
                        std::vector<PythonSymbol>&& symbols);

// "- path" lines of every parse-error path of the snapshots, in path order, without duplicates,
// joined by "\n".
std::string render_parse_error_files(const std::vector<const RevisionSnapshot*>& snapshots);

}  // namespace velquorin
