// Parsing one file version with tree-sitter, recording it into a snapshot, and the
// parse-error file list.
#include <algorithm>

#include "core/paths.hpp"
#include "core/shown_path.hpp"
#include "python/parsed_module.hpp"
#include "python/revision_snapshot.hpp"

namespace velquorin {

namespace {

// Lets unique_ptr free the parser through the runtime's own delete call.
struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

// Read callback for the parser: it hands over everything from byte_index to the end in one chunk,
// and past the end an empty chunk of 0 bytes, which ends the input. The point argument is not
// used.
const char* read_source(void* payload, uint32_t byte_index, TSPoint, uint32_t* bytes_read) {
  const auto* source = static_cast<const std::string*>(payload);
  if (byte_index >= source->size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<uint32_t>(source->size() - byte_index);
  return source->data() + byte_index;
}

Error parse_failure(const std::string& path, Error cause) {
  return Error::wrap("failed to parse " + shown_path(path), cause);
}

}  // namespace

Result<ParsedModule> parse_module(std::string path, std::string source) {
  std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
  const TSLanguage* language = tree_sitter_python();
  // Fails when the grammar's ABI version lies outside the range this runtime accepts; the message
  // reports that version and both bounds.
  if (!ts_parser_set_language(parser.get(), language)) {
    uint32_t version = ts_language_abi_version(language);
    Error incompatible{"Incompatible language version " + std::to_string(version) +
                           ". Expected minimum " +
                           std::to_string(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) +
                           ", maximum " + std::to_string(TREE_SITTER_LANGUAGE_VERSION),
                       {}};
    return parse_failure(path,
                         Error::wrap("failed to initialize tree-sitter-python", incompatible));
  }
  TSInput input{};
  input.payload = &source;
  input.read = read_source;
  input.encoding = TSInputEncodingUTF8;
  input.decode = nullptr;
  TSTree* tree = ts_parser_parse(parser.get(), nullptr, input);
  // The parser is not needed once the tree exists, so it is released before the module is built.
  parser.reset();
  if (tree == nullptr) {
    return parse_failure(path, Error{"tree-sitter returned no tree", {}});
  }
  ParsedModule module;
  module.path = std::move(path);
  module.source = std::move(source);
  module.tree.reset(tree);
  // True when the tree holds any error or missing node anywhere, not only at the root.
  module.has_parse_errors = ts_node_has_error(module.root());
  return module;
}

void record_parsed_module(RevisionSnapshot& snapshot, const ParsedModule& module,
                          std::vector<PythonSymbol>&& symbols) {
  record_parsed_file(snapshot, module.path, module.has_parse_errors, std::move(symbols));
}

// Every parsed file adds to the count and the path list, and files with errors are also listed
// separately. The symbols are moved to the snapshot's end and the caller's vector is left empty.
void record_parsed_file(RevisionSnapshot& snapshot, const std::string& path, bool has_parse_errors,
                        std::vector<PythonSymbol>&& symbols) {
  snapshot.files_parsed += 1;
  snapshot.paths.push_back(path);
  if (has_parse_errors) {
    snapshot.files_with_parse_errors += 1;
    snapshot.parse_error_paths.push_back(path);
  }
  snapshot.symbols.insert(snapshot.symbols.end(), std::make_move_iterator(symbols.begin()),
                          std::make_move_iterator(symbols.end()));
  symbols.clear();
}

// Gathers error paths from all snapshots, sorts them with path_less and drops repeats that
// paths_equal finds, keeping the first of each run; each path gets its own "- " line. No errors
// give an empty string.
std::string render_parse_error_files(const std::vector<const RevisionSnapshot*>& snapshots) {
  std::vector<std::string_view> paths;
  for (const RevisionSnapshot* snapshot : snapshots) {
    for (const std::string& path : snapshot->parse_error_paths)
      paths.push_back(path);
  }
  std::stable_sort(paths.begin(), paths.end(), path_less);
  paths.erase(std::unique(paths.begin(), paths.end(), paths_equal), paths.end());
  std::string out;
  for (std::string_view path : paths) {
    if (!out.empty()) out += "\n";
    out += "- ";
    out += shown_path(path);
  }
  return out;
}

}  // namespace velquorin
