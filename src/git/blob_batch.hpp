// Reads many file versions of one revision through a single `git cat-file --batch` process.
#pragma once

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

}  // namespace velquorin
