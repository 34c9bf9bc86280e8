#include "run/snapshot_builder.hpp"

#include <cstddef>

#include "analysis/test_files.hpp"
#include "cli/options.hpp"
#include "core/text.hpp"
#include "git/blob_batch.hpp"
#include "git/repository_files.hpp"
#include "python/parsed_module.hpp"
#include "python/references.hpp"
#include "python/symbols/extract_symbols.hpp"
#include "run/parallel.hpp"

namespace velquorin {

namespace {

struct LoadedFile {
  std::string path;
  std::optional<std::string> text;  // nothing: absent at the revision
  std::optional<std::string> oid;
};

// What parsing one file gave: its records, or the parser's error.
struct ParsedFile {
  std::optional<Error> error;
  bool has_parse_errors = false;
  std::vector<PythonSymbol> symbols;
  std::vector<Reference> references;
  std::optional<std::string> text;  // handed back when the caller keeps texts
  const RecordedFile* reused = nullptr;
};

// Reads the selected files in order. Stops at the first failing read and returns its error;
// `files` then holds the files before it.
std::optional<Error> read_files(const GitRunner& runner, const std::string& revision,
                                const std::vector<std::string>& paths,
                                std::vector<LoadedFile>& files) {
  std::optional<std::vector<std::optional<BatchBlob>>> batch;
  if (revision != kWorktree) batch = read_blobs_batch(runner, revision, paths);
  files.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    LoadedFile file{paths[i], std::nullopt, std::nullopt};
    if (batch && (*batch)[i]) {
      BatchBlob& blob = *(*batch)[i];
      file.text = decode_utf8_lossy(blob.bytes);
      file.oid = std::move(blob.oid);
      blob.bytes = std::string();
    } else {
      auto text = read_file_version(runner, revision, paths[i]);
      if (!text) return std::move(text).error();
      file.text = std::move(*text);
    }
    files.push_back(std::move(file));
  }
  return std::nullopt;
}

// The recorded file of the earlier snapshot that has the same path and contents, if any.
const RecordedFile* find_reusable(const SnapshotRequest& request, const LoadedFile& file) {
  if (request.reuse_files == nullptr || !file.text) return nullptr;
  auto it = request.reuse_files->find(file.path);
  if (it == request.reuse_files->end()) return nullptr;
  const RecordedFile& recorded = it->second;
  if (file.oid && recorded.oid) return *file.oid == *recorded.oid ? &recorded : nullptr;
  if (recorded.text) return *recorded.text == *file.text ? &recorded : nullptr;
  return nullptr;
}

void parse_file(LoadedFile& file, bool keep_text, ParsedFile& out) {
  auto module = parse_module(file.path, std::move(*file.text));
  file.text.reset();
  if (!module) {
    out.error = std::move(module).error();
    return;
  }
  out.has_parse_errors = module->has_parse_errors;
  out.symbols = extract_symbols(*module);
  out.references = extract_references(*module);
  module->tree.reset();
  if (keep_text) out.text = std::move(module->source);
}

}  // namespace

Result<RevisionSnapshot> build_snapshot(const GitRunner& runner, const SnapshotRequest& request) {
  auto listed = list_python_files(runner, request.revision);
  if (!listed) return std::move(listed).error();
  std::vector<std::string> paths;
  for (std::string& path : *listed) {
    if (is_test_file(path) == request.tests) paths.push_back(std::move(path));
  }

  std::vector<LoadedFile> files;
  std::optional<Error> read_error = read_files(runner, request.revision, paths, files);

  std::vector<ParsedFile> parsed(files.size());
  std::vector<std::size_t> to_parse;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].text) continue;
    parsed[i].reused = find_reusable(request, files[i]);
    if (parsed[i].reused == nullptr) to_parse.push_back(i);
  }
  const bool keep_texts = request.record_files != nullptr && request.keep_texts;
  std::vector<std::optional<std::string>> oids(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    oids[i] = std::move(files[i].oid);
  std::vector<bool> present(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    present[i] = files[i].text.has_value();
  parallel_for(to_parse.size(), [&](std::size_t k) {
    const std::size_t i = to_parse[k];
    parse_file(files[i], keep_texts, parsed[i]);
  });

  // Record in listing order; the first failure in that order ends the build.
  RevisionSnapshot snapshot;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!present[i]) continue;
    ParsedFile& file = parsed[i];
    if (file.error) return std::move(*file.error);
    RecordedFile record;
    record.first_symbol = snapshot.symbols.size();
    record.first_reference = snapshot.references.size();
    if (file.reused != nullptr) {
      const RecordedFile& from = *file.reused;
      const RevisionSnapshot& source = *request.reuse_from;
      const auto symbols = source.symbols.begin() + static_cast<std::ptrdiff_t>(from.first_symbol);
      const auto references =
          source.references.begin() + static_cast<std::ptrdiff_t>(from.first_reference);
      record.has_parse_errors = from.has_parse_errors;
      file.symbols.assign(symbols, symbols + static_cast<std::ptrdiff_t>(from.symbol_count));
      file.references.assign(references,
                             references + static_cast<std::ptrdiff_t>(from.reference_count));
      if (keep_texts) record.text = from.text;
    } else {
      record.has_parse_errors = file.has_parse_errors;
      record.text = std::move(file.text);
    }
    snapshot.references.insert(snapshot.references.end(),
                               std::make_move_iterator(file.references.begin()),
                               std::make_move_iterator(file.references.end()));
    record_parsed_file(snapshot, files[i].path, record.has_parse_errors, std::move(file.symbols));
    record.symbol_count = snapshot.symbols.size() - record.first_symbol;
    record.reference_count = snapshot.references.size() - record.first_reference;
    record.oid = std::move(oids[i]);
    if (request.record_files != nullptr) {
      (*request.record_files)[files[i].path] = std::move(record);
    }
    file = ParsedFile();
  }
  if (read_error) return std::move(*read_error);
  return snapshot;
}

}  // namespace velquorin
