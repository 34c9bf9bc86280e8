// Checked allocation functions handed to tree-sitter. Its C frames cannot carry a C++
// exception, so a failure writes the error itself and ends the process.
#include "python/parser_allocator.hpp"

#include <cstdlib>

#include <tree_sitter/api.h>

#include "core/out_of_memory.hpp"

namespace velquorin {

namespace {

thread_local std::string_view parsing_path;

[[noreturn]] void fail() {
  exit_out_of_memory(parsing_path.empty() ? "parsing Python files" : "parsing", parsing_path);
}

}  // namespace

void* parser_malloc(std::size_t size) {
  void* result = std::malloc(size);
  if (result == nullptr && size > 0) fail();
  return result;
}

void* parser_calloc(std::size_t count, std::size_t size) {
  void* result = std::calloc(count, size);
  if (result == nullptr && count > 0 && size > 0) fail();
  return result;
}

void* parser_realloc(void* pointer, std::size_t size) {
  void* result = std::realloc(pointer, size);
  if (result == nullptr && size > 0) fail();
  return result;
}

void install_parser_allocator() {
  ts_set_allocator(parser_malloc, parser_calloc, parser_realloc, std::free);
}

ParsingFile::ParsingFile(std::string_view path) : previous_(parsing_path) {
  parsing_path = path;
}

ParsingFile::~ParsingFile() {
  parsing_path = previous_;
}

}  // namespace velquorin
