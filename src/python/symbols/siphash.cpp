// SipHash-1-3: one compression round per message word, three finalization rounds.
#include "python/symbols/siphash.hpp"

#include <bit>
#include <cstring>

namespace velquorin {

namespace {

// Callers pass only 13, 16, 17, 21 and 32, which keeps both shift counts between 1 and 63.
inline std::uint64_t rotl(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

// One SipRound: v0/v1 and v2/v3 each get an add, rotate and xor, then the pairs are crossed. Each
// message word gets one round and finalization gets three.
inline void sip_round(SipHash13& s) {
  s.v0 += s.v1;
  s.v1 = rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = rotl(s.v2, 32);
}

// The little-endian 64-bit word at `p`.
inline std::uint64_t load_le64(const char* p) {
  // A direct copy is already little-endian on such hosts. Other hosts assemble the word byte by
  // byte, so the hash is the same on every host.
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t m;
    std::memcpy(&m, p, sizeof m);
    return m;
  } else {
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k)
      m |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
    return m;
  }
}

// The word is mixed in on both sides of the round: into v3 before it and into v0 after it.
inline void compress(SipHash13& s, std::uint64_t m) {
  s.v3 ^= m;
  sip_round(s);
  s.v0 ^= m;
}

}  // namespace

SipHash13 siphash13_start(std::uint64_t k0, std::uint64_t k1) {
  SipHash13 s;
  s.v0 = 0x736f6d6570736575ULL ^ k0;
  s.v1 = 0x646f72616e646f6dULL ^ k1;
  s.v2 = 0x6c7967656e657261ULL ^ k0;
  s.v3 = 0x7465646279746573ULL ^ k1;
  return s;
}

// Split input hashes the same as one call, because partial words wait in `tail`. For example,
// feeding 3 bytes and then 6 completes one word from the second call's first 5 bytes and leaves 1
// byte pending.
void siphash13_update(SipHash13& s, std::string_view bytes) {
  s.total_size += bytes.size();
  std::size_t i = 0;
  // Complete a pending partial word first.
  while (s.tail_size != 0 && i < bytes.size()) {
    s.tail |= std::uint64_t{static_cast<unsigned char>(bytes[i++])} << (8 * s.tail_size);
    if (++s.tail_size == 8) {
      compress(s, s.tail);
      s.tail = 0;
      s.tail_size = 0;
    }
  }
  // This is reached with `tail_size` zero or with the input used up, so words can be read straight
  // from `bytes`.
  for (; i + 8 <= bytes.size(); i += 8)
    compress(s, load_le64(bytes.data() + i));
  for (; i < bytes.size(); ++i) {
    s.tail |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * s.tail_size);
    ++s.tail_size;
  }
}

std::uint64_t siphash13_finish(SipHash13 s) {
  // The low byte of the total length goes into the top byte, above the up to 7 pending bytes. For
  // example, 10 bytes give (10 << 56) | the last 2 bytes.
  std::uint64_t last = (s.total_size << 56) | s.tail;
  compress(s, last);
  s.v2 ^= 0xff;
  sip_round(s);
  sip_round(s);
  sip_round(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace velquorin
