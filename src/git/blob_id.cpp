// Hashes with OpenSSL's SHA-1 digest.
#include "git/blob_id.hpp"

#include <openssl/evp.h>

#include <memory>

namespace velquorin {

std::string git_blob_id(std::string_view bytes) {
  // For 5 bytes the header is "blob 5" followed by a NUL. The NUL is added separately because a
  // string literal would end at it.
  const std::string header = "blob " + std::to_string(bytes.size()) + std::string(1, '\0');
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), header.data(), header.size()) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
    // Any OpenSSL failure yields an empty string rather than an id.
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    // Each digest byte becomes two hex digits, high nibble first, so SHA-1's 20 bytes give 40
    // characters.
    id.push_back(kHex[digest[i] >> 4]);
    id.push_back(kHex[digest[i] & 0xf]);
  }
  return id;
}

}  // namespace velquorin
