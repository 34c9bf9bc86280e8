// Test fixture: a revision snapshot parsed from a few Python files held in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "python/extract_module.hpp"
#include "python/parsed_module.hpp"
#include "python/revision_snapshot.hpp"

namespace velquorin::testing {

using Files = std::vector<std::pair<std::string, std::string>>;

inline RevisionSnapshot snapshot_of(const Files& files) {
  RevisionSnapshot snapshot;
  for (const auto& [path, text] : files) {
    auto parsed = parse_module(path, text);
    EXPECT_TRUE(parsed) << path;
    if (!parsed) continue;
    ModuleExtraction extraction = extract_module(*parsed);
    record_parsed_module(snapshot, *parsed, std::move(extraction.symbols));
    snapshot.references.append(std::move(extraction.references));
  }
  return snapshot;
}

}  // namespace velquorin::testing
