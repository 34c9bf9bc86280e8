// tree-sitter's allocator: a failed allocation ends the process with the out-of-memory error
// and status 1, never tree-sitter's abort.
#include "python/parser_allocator.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace velquorin {
namespace {

// More than any address space can give.
constexpr std::size_t kHuge = SIZE_MAX / 2;

// AddressSanitizer warns about so large a request before the allocator sees it fail.
#ifdef VELQUORIN_SANITIZED
#define ERROR_START ""
#else
#define ERROR_START "^"
#endif

TEST(ParserAllocatorDeathTest, FailedAllocationIsAnOutOfMemoryError) {
  EXPECT_EXIT(parser_malloc(kHuge), ::testing::ExitedWithCode(1),
              ERROR_START "Error: out of memory while parsing Python files\n$");
  EXPECT_EXIT(parser_calloc(kHuge, 4), ::testing::ExitedWithCode(1),
              ERROR_START "Error: out of memory while parsing Python files\n$");
  EXPECT_EXIT(
      {
        const ParsingFile parsing("pkg/big.py");
        void* block = parser_malloc(16);
        parser_realloc(block, kHuge);
      },
      ::testing::ExitedWithCode(1), ERROR_START "Error: out of memory while parsing pkg/big.py\n$");
}

}  // namespace
}  // namespace velquorin
