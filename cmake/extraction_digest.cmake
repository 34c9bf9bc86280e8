# Writes OUT, a header defining kExtractionDigest: a digest of every file listed in LIST_FILE
# (the sources that decide what a file version's records are). Run at build time, so any
# change to those sources gives cached records a new stamp.
file(STRINGS "${LIST_FILE}" inputs)
set(all "")
foreach(input IN LISTS inputs)
  file(SHA256 "${input}" one)
  string(APPEND all "${one}")
endforeach()
string(SHA256 digest "${all}")
string(SUBSTRING "${digest}" 0 16 digest)
set(text "// Generated at build time by cmake/extraction_digest.cmake; do not edit.\n#pragma once\n\n#include <cstdint>\n\nnamespace velquorin {\ninline constexpr std::uint64_t kExtractionDigest = 0x${digest}ULL;\n}\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
