// Gitignore-style glob patterns compiled into a small automaton that matches a path in one pass,
// without backtracking, so no pattern can make matching slower than linear in the path.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velquorin {

// One step of a compiled glob.
struct GlobToken {
  enum class Kind : std::uint8_t {
    byte,        // exactly `byte`
    any,         // "?": one byte other than "/"
    byte_class,  // "[...]": one byte of classes[klass] (never "/")
    star,        // "*": any run of bytes other than "/"
    any_run,     // "**" next to "/" or the pattern's ends: any run of bytes, "/" included
  };
  Kind kind = Kind::byte;
  unsigned char byte = 0;
  // For any_run followed by "/": the pair may also match nothing ("a/**/b" matches "a/b").
  bool may_skip_slash = false;
  std::uint32_t klass = 0;
};

// A glob as git reads a .gitignore pattern in path mode ("*", "?" and classes stop at "/",
// "**" crosses folders only next to "/", an end of the pattern or its leading plain text,
// "\" quotes the next byte).
struct Glob {
  std::vector<GlobToken> tokens;
  std::vector<std::bitset<256>> classes;
  // A pattern git cannot match anything with (an unclosed class, an unknown "[:name:]", a
  // trailing "\").
  bool matches_nothing = false;
};

// Compiles `pattern`; never fails (a malformed pattern matches nothing, as in git).
Glob compile_glob(std::string_view pattern);

// Whether the whole of `text` matches.
bool glob_matches(const Glob& glob, std::string_view text);

// Whether the glob matches `path` itself (when `whole` is set) or one of its folders: the part
// of `path` before one of its "/". One pass over the path.
bool glob_matches_path_or_folder(const Glob& glob, std::string_view path, bool whole);

}  // namespace velquorin
