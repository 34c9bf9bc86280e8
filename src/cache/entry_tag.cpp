// Value layout: "VQS1", a 32-byte tag (zeros when unsigned), the entry. The tag is the
// HMAC-SHA-256 under the secret of the key's length (8 bytes, little-endian), the key and the
// entry, so that neither an entry nor its key can be swapped.
#include "cache/entry_tag.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace velquorin {

namespace {

constexpr std::string_view kMagic = "VQS1";
constexpr std::size_t kTagSize = 32;
constexpr std::size_t kHeaderSize = kMagic.size() + kTagSize;

std::array<unsigned char, kTagSize> tag(const std::string& secret, std::string_view key,
                                        std::string_view entry) {
  std::string message;
  message.reserve(8 + key.size() + entry.size());
  for (int i = 0; i < 8; ++i)
    message.push_back(
        static_cast<char>((static_cast<std::uint64_t>(key.size()) >> (8 * i)) & 0xff));
  message.append(key);
  message.append(entry);
  std::array<unsigned char, kTagSize> out{};
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(),
           &size) == nullptr ||
      size != kTagSize) {
    out.fill(0);
  }
  return out;
}

}  // namespace

std::string signed_value(const std::optional<std::string>& secret, std::string_view key,
                         std::string_view entry) {
  std::string value;
  value.reserve(kHeaderSize + entry.size());
  value.append(kMagic);
  if (secret) {
    const auto mac = tag(*secret, key, entry);
    value.append(reinterpret_cast<const char*>(mac.data()), mac.size());
  } else {
    value.append(kTagSize, '\0');
  }
  value.append(entry);
  return value;
}

std::optional<std::string_view> verified_entry(const std::optional<std::string>& secret,
                                               std::string_view key, std::string_view value) {
  if (value.size() < kHeaderSize || value.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::string_view entry = value.substr(kHeaderSize);
  if (secret) {
    const auto mac = tag(*secret, key, entry);
    const std::array<unsigned char, kTagSize> zeros{};
    // A tag that could not be computed (all zeros) matches nothing.
    if (CRYPTO_memcmp(mac.data(), zeros.data(), kTagSize) == 0) return std::nullopt;
    if (CRYPTO_memcmp(mac.data(), value.data() + kMagic.size(), kTagSize) != 0) {
      return std::nullopt;
    }
  }
  return entry;
}

}  // namespace velquorin
