// Percent-encoding of repository paths.
#include "report/uri_path.hpp"

namespace velquorin {

std::string uri_path(std::string_view raw_path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw_path.size());
  for (const char c : raw_path) {
    // The cast keeps bytes above 0x7F positive, so both nibbles below index kHex within 0 to 15.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~' || byte == '/';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // The high nibble comes first, in uppercase hex, so a space (0x20) becomes "%20" and each
      // escaped byte takes three characters of output.
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

}  // namespace velquorin
