// Mixes the entry layout version, the grammar's ABI version and the build's digest of the
// extraction sources into one stamp.
#include "cache/record_stamp.hpp"

#include <string>

#include <tree_sitter/api.h>

#include "cache/extraction_digest.hpp"
#include "cache/record_codec.hpp"
#include "python/parsed_module.hpp"
#include "python/symbols/siphash.hpp"

namespace velquorin {

std::uint64_t record_stamp() {
  static const std::uint64_t stamp = [] {
    const std::string parts = std::to_string(kRecordLayoutVersion) + " " +
                              std::to_string(ts_language_abi_version(tree_sitter_python())) + " " +
                              std::to_string(kExtractionDigest);
    SipHash13 state = siphash13_start(kExtractionDigest, kRecordLayoutVersion);
    siphash13_update(state, parts);
    return siphash13_finish(state);
  }();
  return stamp;
}

}  // namespace velquorin
