// SipHash-1-3, the 64-bit keyed hash behind symbol body fingerprints, fed in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velquorin {

struct SipHash13 {
  std::uint64_t v0 = 0;
  std::uint64_t v1 = 0;
  std::uint64_t v2 = 0;
  std::uint64_t v3 = 0;
  std::uint64_t tail = 0;        // bytes not yet forming a full 8-byte word, little-endian
  std::size_t tail_size = 0;     // number of bytes in `tail`
  std::uint64_t total_size = 0;  // bytes fed so far
};

SipHash13 siphash13_start(std::uint64_t k0, std::uint64_t k1);
void siphash13_update(SipHash13& state, std::string_view bytes);
std::uint64_t siphash13_finish(SipHash13 state);

}  // namespace velquorin
