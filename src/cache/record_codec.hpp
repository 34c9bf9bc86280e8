// The stored form of one file's records: a checksummed, versioned binary entry under a key
// made of the record stamp, the content id and the repository-relative path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cache/file_records.hpp"

namespace velquorin {

// Layout of an entry; bump it whenever `encode_entry` writes anything differently.
// 4: references also hold the facts of project resolution (star imports, assignments, returns,
// decorators) and the receivers super(), self.name and callee().
inline constexpr std::uint32_t kRecordLayoutVersion = 6;

// The key of the records of the file `path` whose contents have the id `content_id`, for
// records made under `stamp` (see record_stamp). A file whose relative imports climb from
// another path (below a source root) names it in `import_path`, after a NUL that no path holds.
std::string record_key(std::uint64_t stamp, std::string_view content_id, std::string_view path,
                       std::string_view import_path = {});

// The entry for `records` under `key`; nothing when a record names another path than `path`
// (such records cannot be rebuilt from the key, so they are not stored).
std::optional<std::string> encode_entry(std::uint64_t stamp, std::string_view key,
                                        std::string_view path, const FileRecords& records);

// True when `entry` is whole, unaltered, made under `stamp` and stored under `key`.
bool entry_is_intact(std::uint64_t stamp, std::string_view key, std::string_view entry);

// The records of an intact entry, every record's path set to `path`; nothing when the entry
// is damaged, truncated, foreign or malformed.
std::optional<FileRecords> decode_entry(std::uint64_t stamp, std::string_view key,
                                        std::string_view path, std::string_view entry);

}  // namespace velquorin
