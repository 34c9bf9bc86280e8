// Reads many file versions of one revision through a single `git cat-file --batch` process.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "git/git_runner.hpp"

namespace velquorin {

struct BatchBlob {
  std::string oid;    // the blob's object id
  std::string bytes;  // its contents, undecoded
};

// One entry per path, in order: the blob when the batch delivered one, or nothing when that
// path has to be read on its own (missing, ambiguous, not a blob, or a name the batch cannot
// carry). Nothing at all when the batch process could not start or failed.
std::optional<std::vector<std::optional<BatchBlob>>> read_blobs_batch(
    const GitRunner& runner, const std::string& revision, const std::vector<std::string>& paths);

// The same for arbitrary object names (such as blob ids), one entry per name.
std::optional<std::vector<std::optional<BatchBlob>>> read_objects_batch(
    const GitRunner& runner, const std::vector<std::string>& names);

// Receives the answer for one name: its index and the blob, or nothing (see read_blobs_batch).
// Returning false stops the batch.
using BatchAnswer = std::function<bool(std::size_t, std::optional<BatchBlob>&&)>;

// Streams the answers for `names` in order, as the batch process delivers them, so the caller
// can work on early answers while later ones are still being read. Names the batch cannot
// carry get no call. False when the batch could not run, broke off, or was stopped: then the
// names after the last answered one got no call.
bool stream_objects_batch(const GitRunner& runner, const std::vector<std::string>& names,
                          const BatchAnswer& on_answer);

}  // namespace velquorin
