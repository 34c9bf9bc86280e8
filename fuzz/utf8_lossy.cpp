// Fuzzes lenient UTF-8 decoding: the output is always valid UTF-8, valid input comes back
// unchanged, and the validity test agrees with an independent decoder written from the
// Unicode table of well-formed byte sequences.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.hpp"
#include "fuzz_check.hpp"

namespace {

// How far the bytes at `pos` follow a well-formed sequence (Unicode Table 3-7): `matched`
// bytes agree with one, which is complete when `matched == needed`. A byte that can start no
// sequence gives needed 0.
struct Match {
  std::size_t matched = 0;
  std::size_t needed = 0;
};

Match match_at(std::string_view s, std::size_t pos) {
  const unsigned b0 = static_cast<unsigned char>(s[pos]);
  unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
  std::size_t needed = 0;
  if (b0 <= 0x7F) return {1, 1};
  if (b0 >= 0xC2 && b0 <= 0xDF)
    needed = 2;
  else if (b0 == 0xE0)
    needed = 3, lo = 0xA0;
  else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF)
    needed = 3;
  else if (b0 == 0xED)
    needed = 3, hi = 0x9F;
  else if (b0 == 0xF0)
    needed = 4, lo = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3)
    needed = 4;
  else if (b0 == 0xF4)
    needed = 4, hi = 0x8F;
  else
    return {0, 0};
  std::size_t matched = 1;
  while (matched < needed && pos + matched < s.size()) {
    const unsigned b = static_cast<unsigned char>(s[pos + matched]);
    if (b < lo || b > hi) break;
    lo = 0x80, hi = 0xBF;
    ++matched;
  }
  return {matched, needed};
}

std::size_t well_formed_length(std::string_view s, std::size_t pos) {
  const Match m = match_at(s, pos);
  return m.needed != 0 && m.matched == m.needed ? m.needed : 0;
}

bool valid(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = well_formed_length(s, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool input_valid = valid(input);
  FUZZ_CHECK(velquorin::is_valid_utf8(input) == input_valid, "is_valid_utf8 disagrees");

  const std::string output = velquorin::decode_utf8_lossy(input);
  FUZZ_CHECK(valid(output), "decoded text is not valid UTF-8");
  if (input_valid) FUZZ_CHECK(output == input, "valid input changed");
  // Each input byte gives at most one replacement character (3 bytes).
  FUZZ_CHECK(output.size() <= 3 * input.size(), "decoded text too long");
  FUZZ_CHECK(velquorin::decode_utf8_lossy(output) == output, "decoding is not idempotent");

  // Step by step: every call advances, well-formed sequences decode to their code point.
  std::string expected;
  std::size_t pos = 0;
  while (pos < input.size()) {
    const std::size_t before = pos;
    char32_t c = 0;
    const bool ok = velquorin::decode_utf8_at(input, pos, c);
    FUZZ_CHECK(pos > before && pos <= input.size(), "decode_utf8_at did not advance");
    expected += ok ? std::string(input.substr(before, pos - before)) : "\xEF\xBF\xBD";
    if (ok) {
      FUZZ_CHECK(well_formed_length(input, before) == pos - before,
                 "accepted an ill-formed sequence");
      FUZZ_CHECK(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF), "decoded no scalar value");
    } else {
      FUZZ_CHECK(well_formed_length(input, before) == 0, "rejected a well-formed sequence");
      // An ill-formed stretch is skipped as one maximal subpart: the bytes that began a
      // well-formed sequence, or a single byte.
      const Match m = match_at(input, before);
      FUZZ_CHECK(pos - before == (m.matched == 0 ? 1 : m.matched), "skipped no maximal subpart");
    }
  }
  FUZZ_CHECK(output == expected, "not one U+FFFD per maximal ill-formed subpart");
  return 0;
}
