// The allocator of the tree-sitter runtime and grammar: an allocation failure ends the run
// with an out-of-memory error (status 1) instead of tree-sitter's abort.
#pragma once

#include <cstddef>
#include <string_view>

namespace velquorin {

// Installs the checked allocation functions below into tree-sitter; call once before any
// parser is made.
void install_parser_allocator();

// tree-sitter's allocation functions: malloc, calloc and realloc that exit with
// "Error: out of memory while parsing <file>" when nothing can be allocated.
void* parser_malloc(std::size_t size);
void* parser_calloc(std::size_t count, std::size_t size);
void* parser_realloc(void* pointer, std::size_t size);

// While alive, names `path` as the file the current thread parses, for that message.
class ParsingFile {
 public:
  explicit ParsingFile(std::string_view path);
  ~ParsingFile();
  ParsingFile(const ParsingFile&) = delete;
  ParsingFile& operator=(const ParsingFile&) = delete;

 private:
  std::string_view previous_;
};

}  // namespace velquorin
