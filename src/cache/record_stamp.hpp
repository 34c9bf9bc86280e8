// The version stamp of cached records.
#pragma once

#include <cstdint>

namespace velquorin {

// Changes whenever the records of a file version could come out differently: with the entry
// layout, the grammar's ABI version, and the sources of parsing and extraction.
std::uint64_t record_stamp();

}  // namespace velquorin
