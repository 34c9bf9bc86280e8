// Body fingerprints of symbols: the structural serialization of a function body, the text of a
// class without its nested definitions, and their hash.
#pragma once

#include <string>
#include <string_view>

#include <tree_sitter/api.h>

namespace velquorin {

// Kinds and tokens of `node`'s subtree, comments dropped: kind(child,child,...) for inner
// nodes, kind:text for leaves, e.g. block(pass_statement(pass:pass)).
std::string structural_fingerprint(std::string_view source, TSNode node);

// The class node's text with the byte ranges of its nested function and class definitions
// (together with their decorators) cut out.
std::string class_fingerprint(std::string_view source, TSNode class_node);

}  // namespace velquorin
