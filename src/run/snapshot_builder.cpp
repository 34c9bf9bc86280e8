#include "run/snapshot_builder.hpp"

#include <map>
#include <new>
#include <string_view>

#include "analysis/source_roots.hpp"
#include "analysis/test_files.hpp"
#include "cache/record_cache.hpp"
#include "cache/remote_settings.hpp"
#include "core/out_of_memory.hpp"
#include "core/paths.hpp"
#include "core/shown_path.hpp"
#include "core/text.hpp"
#include "git/blob_batch.hpp"
#include "git/blob_id.hpp"
#include "git/repository_files.hpp"
#include "git/worktree_revision.hpp"
#include "python/extract_module.hpp"
#include "python/parsed_module.hpp"
#include "python/parser_allocator.hpp"

namespace velquorin {

namespace {

// Moves a file version's records into its slot.
void take_records(SnapshotFile& file, FileRecords records) {
  file.has_parse_errors = records.has_parse_errors;
  file.symbols = std::move(records.symbols);
  file.symbols.shrink_to_fit();
  records.references.shrink_to_fit();
  file.references = std::make_shared<const std::vector<Reference>>(std::move(records.references));
}

// Parses one file's text and keeps its symbols and references (and hands them to `cache`
// under the file's content id); the tree is gone on return.
void parse_file(SnapshotFile& file, std::string text, RecordCache* cache) {
  const ParsingFile parsing(file.path);
  auto module = parse_module(file.git_path, std::move(text));
  if (!module) {
    file.error = std::move(module).error();
    return;
  }
  module->import_path = file.import_path;
  // Symbols and references in one walk over the tree.
  ModuleExtraction extraction = extract_module(*module);
  FileRecords records{module->has_parse_errors, std::move(extraction.symbols),
                      std::move(extraction.references)};
  if (cache != nullptr && file.oid)
    cache->remember(*file.oid, file.git_path, records, file.import_path);
  take_records(file, std::move(records));
}

// Releases whatever the file held after running out of memory; the error is made once the
// pool is idle.
void drop_for_lack_of_memory(SnapshotFile& file) {
  file.symbols = {};
  file.references = nullptr;
  file.out_of_memory = true;
}

// Text from git is decoded leniently; valid UTF-8 (the usual case) needs no copy.
std::string as_text(std::string bytes, bool from_git) {
  if (!from_git || is_valid_utf8(bytes)) return bytes;
  return decode_utf8_lossy(bytes);
}

// The file of `reuse` with the same path and contents, if any. Without `bytes` only the ids
// can tell.
const SnapshotFile* find_same(const std::map<std::string_view, const SnapshotFile*>& by_path,
                              const SnapshotFile& file, const std::string* bytes) {
  auto it = by_path.find(file.git_path);
  if (it == by_path.end()) return nullptr;
  const SnapshotFile& other = *it->second;
  // Ids of one kind (the same length) decide; SHA-1 ids of working-tree files are not
  // compared with the ids of a repository of another hash.
  if (file.oid && other.oid && file.oid->size() == other.oid->size()) {
    return *file.oid == *other.oid ? &other : nullptr;
  }
  if (other.bytes && bytes != nullptr) return *other.bytes == *bytes ? &other : nullptr;
  return nullptr;
}

// Whether a working-tree file can be matched with `file` by id alone: with the cache on,
// working-tree files are hashed into SHA-1 blob ids, of the kind a SHA-1 repository lists.
bool comparable_by_id(const SnapshotFile& file, const RecordCache* cache) {
  return cache != nullptr && file.oid && file.oid->size() == 40;
}

// Queues the decoding of a cached entry for `file`. An intact entry that does not decode
// should not exist; should it, the file is read and parsed after all.
void queue_decode(const GitRunner& runner, WorkPool& pool, const std::string& revision,
                  SnapshotFile& file, RecordCache& cache, std::string entry,
                  RunProgress& progress) {
  pool.submit([&file, &runner, &cache, &progress, revision, entry = std::move(entry)] {
    try {
      if (auto records = cache.decode(*file.oid, file.git_path, entry, file.import_path)) {
        take_records(file, std::move(*records));
      } else if (auto text = read_file_version(runner, revision, file.git_path); !text) {
        file.error = std::move(text).error();
      } else if (*text) {
        parse_file(file, std::move(**text), nullptr);
      } else {
        file.present = false;
      }
    } catch (const std::bad_alloc&) {
      drop_for_lack_of_memory(file);
    }
    file_done(progress);
  });
}

// Asks the cache's remote tier at once for every listed file that the loop below would
// look up by its listed id: one batched lookup instead of one round-trip per file.
void prefetch_listed(const std::vector<ListedFile>& listed_files, bool keep_bytes,
                     const std::map<std::string_view, const SnapshotFile*>& reusable,
                     const SourceRoots& source_roots, RecordCache& cache) {
  std::vector<std::string> paths;
  paths.reserve(listed_files.size());
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < listed_files.size(); ++i) {
    const ListedFile& listed = listed_files[i];
    if (!listed.oid) continue;
    SnapshotFile probe;
    probe.git_path = listed.path;
    probe.oid = listed.oid;
    if (keep_bytes && !comparable_by_id(probe, &cache)) continue;
    if (find_same(reusable, probe, nullptr) != nullptr) continue;
    paths.push_back(listed.path);
    chosen.push_back(i);
  }
  std::vector<CacheLookup> wanted;
  wanted.reserve(chosen.size());
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const std::string_view below = path_below_source_root(paths[k], source_roots);
    wanted.push_back({*listed_files[chosen[k]].oid, paths[k],
                      below.size() != paths[k].size() ? below : std::string_view{}});
  }
  cache.prefetch(wanted);
}

}  // namespace

void start_snapshot(const GitRunner& runner, WorkPool& pool, SnapshotJob& job,
                    const SnapshotJob* reuse, bool keep_bytes, RecordCache* cache,
                    RunProgress& progress) {
  auto listed = list_python_files(runner, job.revision, job.excluded);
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
  job.read_end = listed_files.size();
  if (cache != nullptr && cache->has_remote()) {
    prefetch_listed(listed_files, keep_bytes, reusable, job.source_roots, *cache);
  }
  // Files whose id the listing gives (a revision's tree) need no reading when an earlier
  // snapshot or the cache already has their records; the others are read in listing order.
  std::vector<std::size_t> to_read;
  to_read.reserve(listed_files.size());
  for (std::size_t i = 0; i < listed_files.size(); ++i) {
    SnapshotFile& file = job.files[i];
    file.git_path = std::move(listed_files[i].path);
    file.path = decode_utf8_lossy(file.git_path);
    if (const std::string_view below = path_below_source_root(file.git_path, job.source_roots);
        below.size() != file.git_path.size()) {
      file.import_path = below;
    }
    file.oid = std::move(listed_files[i].oid);
    // A snapshot that keeps bytes for a working-tree comparison reads them, unless the cache
    // hashes working-tree files into ids of the same kind (SHA-1) as the listing's.
    if (file.oid && (!keep_bytes || comparable_by_id(file, cache))) {
      file.same_as = find_same(reusable, file, nullptr);
      if (file.same_as != nullptr) {
        file.present = true;
        file_done(progress);
        continue;
      }
      if (cache != nullptr) {
        if (auto entry = cache->find(*file.oid, file.git_path, file.import_path)) {
          file.present = true;
          queue_decode(runner, pool, job.revision, file, *cache, std::move(*entry), progress);
          continue;
        }
      }
    }
    to_read.push_back(i);
  }
  std::size_t next = 0;  // files of `to_read` before this one are read (or failed)

  const auto submit_parse = [&](SnapshotFile& file, std::string bytes, bool from_batch) {
    pool.submit([&file, &progress, from_batch, cache, bytes = std::move(bytes)]() mutable {
      try {
        parse_file(file, as_text(std::move(bytes), from_batch), cache);
      } catch (const std::bad_alloc&) {
        drop_for_lack_of_memory(file);
      }
      file_done(progress);
    });
  };
  // Working-tree files are keyed only once read: those the local cache lacks wait here until
  // a batch of them is asked from the remote tier at once.
  std::vector<std::pair<SnapshotFile*, std::string>> deferred;
  const auto ask_deferred = [&] {
    if (deferred.empty()) return;
    std::vector<CacheLookup> wanted;
    wanted.reserve(deferred.size());
    for (const auto& [file, bytes] : deferred)
      wanted.push_back({*file->oid, file->path, file->import_path});
    cache->prefetch(wanted);
    for (auto& [file, bytes] : deferred) {
      if (auto entry = cache->find(*file->oid, file->path, file->import_path)) {
        queue_decode(runner, pool, job.revision, *file, *cache, std::move(*entry), progress);
      } else {
        submit_parse(*file, std::move(bytes), false);
      }
    }
    deferred.clear();
  };

  // Takes file `next` from its batch answer, or reads it on its own; queues its parsing.
  const auto take = [&](std::optional<BatchBlob>&& blob) {
    SnapshotFile& file = job.files[to_read[next]];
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
        job.read_end = to_read[--next];
        return false;
      }
      if (!*text) {
        file_done(progress);
        return true;
      }
      bytes = std::move(**text);
    }
    file.present = true;
    // Working-tree files are keyed by the id git would give their bytes.
    if (cache != nullptr && !file.oid) {
      file.oid = git_blob_id(bytes);
      if (file.oid->empty()) file.oid.reset();
    }
    file.same_as = find_same(reusable, file, &bytes);
    if (file.same_as != nullptr) {
      file_done(progress);
      return true;
    }
    if (keep_bytes && !comparable_by_id(file, cache)) file.bytes = bytes;
    if (cache != nullptr && file.oid) {
      if (auto entry = cache->find(*file.oid, file.git_path, file.import_path)) {
        queue_decode(runner, pool, job.revision, file, *cache, std::move(*entry), progress);
        return true;
      }
    }
    if (cache != nullptr && cache->has_remote() && file.oid && !from_batch &&
        job.revision == kWorktree) {
      deferred.emplace_back(&file, std::move(bytes));
      if (deferred.size() >= kRemoteBatchKeys) ask_deferred();
      return true;
    }
    submit_parse(file, std::move(bytes), from_batch);
    return true;
  };
  // Files the batch gives no answer for are read on their own, in listing order.
  const auto take_alone_until = [&](std::size_t end) {
    while (next < end) {
      if (!take(std::nullopt)) return false;
    }
    return true;
  };

  if (job.revision != kWorktree && !to_read.empty()) {
    // Blobs are asked for by the ids the tree listing gave.
    std::vector<std::string> names;
    names.reserve(to_read.size());
    for (std::size_t i : to_read) {
      const SnapshotFile& file = job.files[i];
      names.push_back(file.oid ? *file.oid : job.revision + ":" + file.git_path);
    }
    stream_objects_batch(runner, names, [&](std::size_t index, std::optional<BatchBlob>&& blob) {
      return take_alone_until(index) && take(std::move(blob));
    });
  }
  if (!job.io_error) take_alone_until(to_read.size());
  ask_deferred();
}

std::optional<Error> snapshot_error(const SnapshotJob& job) {
  for (std::size_t i = 0; i < job.read_end; ++i) {
    const SnapshotFile& file = job.files[i];
    if (file.out_of_memory) return out_of_memory("parsing " + shown_path(file.path));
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
    record_parsed_file(snapshot, file.git_path, source.has_parse_errors, std::move(symbols));
  }
  return snapshot;
}

}  // namespace velquorin
