// Fuzzes one Python file through the path every file of a run takes: lenient decoding,
// parsing, and the single walk that extracts symbols (with metrics and body hashes) and
// references; its results must equal the two separate extractions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.hpp"
#include "fuzz_check.hpp"
#include "python/extract_module.hpp"
#include "python/parsed_module.hpp"
#include "python/references.hpp"
#include "python/symbols/extract_symbols.hpp"

namespace {

// Equal only when every compared field matches: path, qualified name, kind, signature text and
// parsed signature, body hash, line span and metrics, so a field left out here goes unchecked
// between the two extraction paths.
bool same_symbol(const velquorin::PythonSymbol& a, const velquorin::PythonSymbol& b) {
  return a.path == b.path && a.qualified_name == b.qualified_name && a.kind == b.kind &&
         a.signature_text == b.signature_text && a.signature == b.signature &&
         a.body_hash == b.body_hash && a.start_line == b.start_line && a.end_line == b.end_line &&
         a.metrics == b.metrics;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Valid input is kept byte for byte and only other input goes through the lossy decoder, so the
  // parser gets UTF-8 text either way.
  std::string text =
      velquorin::is_valid_utf8(bytes) ? std::string(bytes) : velquorin::decode_utf8_lossy(bytes);
  // Every symbol therefore carries this one fixed path, which same_symbol compares too.
  auto module = velquorin::parse_module("pkg/mod.py", std::move(text));
  FUZZ_CHECK(module.ok(), "the parser gave no tree");

  // The single combined walk, then the two separate extractions over the same parsed module that
  // it must reproduce.
  const velquorin::ModuleExtraction extraction = velquorin::extract_module(*module);
  const std::vector<velquorin::PythonSymbol> symbols = velquorin::extract_symbols(*module);
  const std::vector<velquorin::Reference> references = velquorin::extract_references(*module);
  FUZZ_CHECK(extraction.symbols.size() == symbols.size(), "symbol count differs");
  // Runs only after the counts agree, so indexing extraction.symbols is in range; symbols must
  // also come out in the same order.
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const velquorin::PythonSymbol& symbol = extraction.symbols[i];
    FUZZ_CHECK(same_symbol(symbol, symbols[i]), "symbol differs");
    FUZZ_CHECK(symbol.start_line >= 1 && symbol.start_line <= symbol.end_line,
               "symbol lines out of order");
    // Sixteen hex digits encode a 64-bit hash.
    FUZZ_CHECK(symbol.body_hash.size() == 16, "body hash is not 16 hex digits");
    FUZZ_CHECK(velquorin::is_valid_utf8(symbol.qualified_name.str()), "name is not UTF-8");
  }
  // Whole-vector equality, so reference order and duplicates must match too.
  FUZZ_CHECK(extraction.references == references, "references differ");
  return 0;
}
