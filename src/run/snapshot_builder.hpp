// Builds the snapshot of one revision: lists its Python files, reads them (one batched git
// process per revision), parses and extracts them on every core, and records them in
// listing order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "git/git_runner.hpp"
#include "run/snapshot.hpp"

namespace velquorin {

// What a later snapshot of the same run needs to reuse one recorded file of this one.
struct RecordedFile {
  std::optional<std::string> oid;   // blob id, when the file came from the batch
  std::optional<std::string> text;  // the parsed text, kept only when asked for
  bool has_parse_errors = false;
  std::size_t first_symbol = 0, symbol_count = 0;
  std::size_t first_reference = 0, reference_count = 0;
};

// Files of a snapshot by path, for reuse by a later snapshot.
using RecordedFiles = std::map<std::string, RecordedFile>;

struct SnapshotRequest {
  std::string revision;
  bool tests = false;  // test files only, or every other Python file
  // Reuse the results of this snapshot's files whose path and contents are unchanged.
  const RevisionSnapshot* reuse_from = nullptr;
  const RecordedFiles* reuse_files = nullptr;
  // Fill this with the recorded files, keeping texts when `keep_texts` is set.
  RecordedFiles* record_files = nullptr;
  bool keep_texts = false;
};

Result<RevisionSnapshot> build_snapshot(const GitRunner& runner, const SnapshotRequest& request);

}  // namespace velquorin
