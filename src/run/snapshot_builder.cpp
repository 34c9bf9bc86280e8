#include "run/snapshot_builder.hpp"

#include <map>
#include <new>
#include <string_view>

#include "analysis/test_files.hpp"
#include "cli/options.hpp"
#include "core/out_of_memory.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "git/blob_batch.hpp"
#include "git/repository_files.hpp"
#include "python/extract_module.hpp"
#include "python/parsed_module.hpp"
#include "python/parser_allocator.hpp"

namespace velquorin {

namespace {

// Parses one file's text and keeps its symbols and references; the tree is gone on return.
void parse_file(SnapshotFile& file, std::string text) {
  const ParsingFile parsing(file.path);
  auto module = parse_module(file.path, std::move(text));
  if (!module) {
    file.error = std::move(module).error();
    return;
  }
  file.has_parse_errors = module->has_parse_errors;
  // Symbols and references in one walk over the tree.
  ModuleExtraction extraction = extract_module(*module);
  file.symbols = std::move(extraction.symbols);
  std::vector<Reference> references = std::move(extraction.references);
  file.symbols.shrink_to_fit();
  references.shrink_to_fit();
  file.references = std::make_shared<const std::vector<Reference>>(std::move(references));
}

// The file of `reuse` with the same path and contents, if any.
const SnapshotFile* find_same(const std::map<std::string_view, const SnapshotFile*>& by_path,
                              const SnapshotFile& file, std::string_view bytes) {
  auto it = by_path.find(file.git_path);
  if (it == by_path.end()) return nullptr;
  const SnapshotFile& other = *it->second;
  if (file.oid && other.oid) return *file.oid == *other.oid ? &other : nullptr;
  if (other.bytes) return *other.bytes == bytes ? &other : nullptr;
  return nullptr;
}

}  // namespace

void start_snapshot(const GitRunner& runner, WorkPool& pool, SnapshotJob& job,
                    const SnapshotJob* reuse, bool keep_bytes, RunProgress& progress) {
  auto listed = list_python_files(runner, job.revision);
  if (!listed) {
    job.io_error = std::move(listed).error();
    return;
  }
  std::vector<ListedFile> listed_files;
  for (ListedFile& listed_file : *listed) {
    if (is_test_file(decode_utf8_lossy(listed_file.path)) == job.tests)
      listed_files.push_back(std::move(listed_file));
  }
  add_files(progress, listed_files.size());

  std::map<std::string_view, const SnapshotFile*> reusable;
  if (reuse != nullptr) {
    for (const SnapshotFile& file : reuse->files) {
      if (file.present) reusable[file.git_path] = &file;
    }
  }

  // Slots are never moved once parsing tasks hold them.
  job.files.resize(listed_files.size());
  std::size_t next = 0;  // files before this one are read (or failed)

  // Takes file `next` from its batch answer, or reads it on its own; queues its parsing.
  const auto take = [&](std::optional<BatchBlob>&& blob) {
    SnapshotFile& file = job.files[next];
    file.git_path = std::move(listed_files[next].path);
    file.path = decode_utf8_lossy(file.git_path);
    file.oid = std::move(listed_files[next].oid);
    ++next;
    std::string bytes;
    const bool from_batch = blob.has_value();
    if (from_batch) {
      file.oid = std::move(blob->oid);
      bytes = std::move(blob->bytes);
    } else {
      auto text = read_file_version(runner, job.revision, file.git_path);
      if (!text) {
        job.io_error = std::move(text).error();
        --next;
        return false;
      }
      if (!*text) {
        file_done(progress);
        return true;
      }
      bytes = std::move(**text);
    }
    file.present = true;
    file.same_as = find_same(reusable, file, bytes);
    if (file.same_as != nullptr) {
      file_done(progress);
      return true;
    }
    if (keep_bytes) file.bytes = bytes;
    pool.submit([&file, &progress, from_batch, bytes = std::move(bytes)]() mutable {
      // Text from git is decoded leniently; valid UTF-8 (the usual case) needs no copy.
      try {
        const bool as_is = !from_batch || is_valid_utf8(bytes);
        parse_file(file, as_is ? std::move(bytes) : decode_utf8_lossy(bytes));
      } catch (const std::bad_alloc&) {
        // Whatever the file held is released by now; the error is made once the pool is idle.
        file.symbols = {};
        file.references = nullptr;
        file.out_of_memory = true;
      }
      file_done(progress);
    });
    return true;
  };
  // Files the batch gives no answer for are read on their own, in listing order.
  const auto take_alone_until = [&](std::size_t end) {
    while (next < end) {
      if (!take(std::nullopt)) return false;
    }
    return true;
  };

  if (job.revision != kWorktree && !listed_files.empty()) {
    // Blobs are asked for by the ids the tree listing gave.
    std::vector<std::string> names;
    names.reserve(listed_files.size());
    for (const ListedFile& listed_file : listed_files)
      names.push_back(listed_file.oid ? *listed_file.oid : job.revision + ":" + listed_file.path);
    stream_objects_batch(runner, names, [&](std::size_t index, std::optional<BatchBlob>&& blob) {
      return take_alone_until(index) && take(std::move(blob));
    });
  }
  if (!job.io_error) take_alone_until(listed_files.size());
  job.files.resize(next);
}

std::optional<Error> snapshot_error(const SnapshotJob& job) {
  for (const SnapshotFile& file : job.files) {
    if (file.out_of_memory) return out_of_memory("parsing " + file.path);
    if (file.error) return *file.error;
  }
  return job.io_error;
}

RevisionSnapshot finish_snapshot(SnapshotJob& job) {
  RevisionSnapshot snapshot;
  // Exact size up front: no slack and no moves while the vector grows.
  std::size_t symbol_count = 0;
  for (const SnapshotFile& file : job.files) {
    if (!file.present) continue;
    symbol_count += (file.same_as != nullptr ? *file.same_as : file).symbols.size();
  }
  snapshot.symbols.reserve(symbol_count);
  for (SnapshotFile& file : job.files) {
    if (!file.present) continue;
    const SnapshotFile& source = file.same_as != nullptr ? *file.same_as : file;
    // References are shared between snapshots; symbols are copied for a reused file.
    snapshot.references.append(source.references);
    std::vector<PythonSymbol> symbols;
    if (file.same_as != nullptr) {
      symbols = source.symbols;
    } else {
      symbols = std::move(file.symbols);
    }
    record_parsed_file(snapshot, file.path, source.has_parse_errors, std::move(symbols));
  }
  return snapshot;
}

}  // namespace velquorin
