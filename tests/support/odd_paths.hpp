// Test data: Python paths whose names git quotes in its line-oriented output (non-ASCII, invalid
// UTF-8, space, tab, newline, quote, backslash), in file and directory names.
#pragma once

#include <string>
#include <vector>

#include "core/text.hpp"

namespace velquorin::testing {

inline const std::vector<std::string>& odd_python_paths() {
  static const std::vector<std::string> paths = {
      "\xc3\xbc.py",    "dir \xc3\xbc/a b.py", "tab\there.py",        "new\nline.py", "quo\"te.py",
      "back\\slash.py", "bad\xff/\xfe.py",     "t\td/n\nd/q\"b\\.py", "cr\r/x.py",
  };
  return paths;
}

// A path as the program shows it: invalid UTF-8 replaced.
inline std::string shown(const std::string& path) {
  return decode_utf8_lossy(path);
}

}  // namespace velquorin::testing
