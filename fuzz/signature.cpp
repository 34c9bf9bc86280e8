// Fuzzes declaration headers through signature parsing, the signature comparison and the
// compact form shown in a report item.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "analysis/diff/diff_symbols.hpp"
#include "fuzz_check.hpp"
#include "python/symbols/signature.hpp"
#include "report/report_item.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  const velquorin::Signature signature = velquorin::parse_signature(header);
  FUZZ_CHECK(velquorin::parse_signature(header) == signature, "parsing is not repeatable");

  // A signature compared with itself shows no change, as long as its names are distinct.
  std::set<std::string> names;
  for (const velquorin::Parameter& parameter : signature.parameters)
    names.insert(parameter.name);
  if (names.size() == signature.parameters.size()) {
    FUZZ_CHECK(velquorin::compare_signatures(signature, signature).empty(),
               "a signature differs from itself");
  }
  (void)velquorin::compact_signature(header);
  return 0;
}
