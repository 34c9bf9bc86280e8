/* Included ahead of the Python grammar's external scanner (see CMakeLists.txt): the scanner
   allocates its state with calloc and frees it with free directly, so both are sent through
   tree-sitter's allocator, which the program replaces with one that reports running out of
   memory instead of handing back a null pointer that the scanner would dereference. */
#ifndef VELQUORIN_GRAMMAR_ALLOCATOR_H_
#define VELQUORIN_GRAMMAR_ALLOCATOR_H_

#include <stdlib.h>

#include "tree_sitter/alloc.h"

#define calloc(count, size) ts_calloc(count, size)
#define free(pointer) ts_free(pointer)

#endif
