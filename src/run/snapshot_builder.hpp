// Builds the snapshots of one revision in two halves: `start_snapshot` lists and reads the
// files (one batched git process per revision) and hands each file to the work pool for
// parsing and extraction; once the pool is idle, `snapshot_error` and `finish_snapshot`
// record the results in listing order, exactly as a file-by-file build would have.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/source_roots.hpp"
#include "cache/record_cache.hpp"
#include "core/error.hpp"
#include "git/excluded_paths.hpp"
#include "git/git_runner.hpp"
#include "python/reference.hpp"
#include "python/revision_snapshot.hpp"
#include "python/symbols/symbol.hpp"
#include "run/run_progress.hpp"
#include "run/work_pool.hpp"

namespace velquorin {

// One listed file of a snapshot: what was read, and what parsing it gave.
struct SnapshotFile {
  std::string path;                       // as shown: invalid UTF-8 replaced
  std::string git_path;                   // the bytes git stores: the file's key everywhere
  std::string import_path;                // below its source root, when it has one (else empty)
  bool present = false;                   // read (not absent at the revision)
  std::optional<std::string> oid;         // blob id: from the tree listing or the batch, or hashed
  std::optional<std::string> bytes;       // raw contents, kept for a later comparison
  const SnapshotFile* same_as = nullptr;  // an earlier snapshot's file with the same contents
  // Filled by the parsing task.
  std::optional<Error> error;
  bool out_of_memory = false;  // parsing or extraction could not allocate
  bool has_parse_errors = false;
  std::vector<PythonSymbol> symbols;
  ReferenceIndex::Chunk references;
};

struct SnapshotJob {
  std::string revision;
  bool tests = false;               // test files only, or every other Python file
  std::vector<SnapshotFile> files;  // one per listed file, in listing order
  std::optional<Error> io_error;    // the listing or read failure that stopped reading
  std::size_t read_end = 0;         // files from here on were not reached (after `io_error`)
  // Folders whose files' relative imports climb no higher than the folder (see ParsedModule).
  SourceRoots source_roots = {};
  // The paths the run leaves out, if any.
  const ExcludeSet* excluded = nullptr;
};

// Lists and reads the revision's files and queues their parsing on `pool`. With `reuse`, a
// file whose path and contents equal one of `reuse`'s files is not parsed again. With
// `keep_bytes`, raw contents stay in the job for a later snapshot's comparison. With `cache`,
// a file whose records it holds is not parsed, and the records of parsed files are queued
// for storing in it. Each listed file is added to `progress` and counted done once parsed,
// taken from the cache, reused or found absent.
void start_snapshot(const GitRunner& runner, WorkPool& pool, SnapshotJob& job,
                    const SnapshotJob* reuse, bool keep_bytes, RecordCache* cache,
                    RunProgress& progress);

// After the pool is idle: the first failure in listing order (a parser failure of a file
// that was read, else the failure that stopped reading), if any.
std::optional<Error> snapshot_error(const SnapshotJob& job);

// After the pool is idle and without error: the snapshot, files recorded in listing order.
// Results of files that a later snapshot reuses are copied, the others moved.
RevisionSnapshot finish_snapshot(SnapshotJob& job);

}  // namespace velquorin
