// Harness helper: a plain recursive gitignore matcher, slow on long inputs but simple enough to
// check by reading, that the compiled exclude matcher must agree with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reference {

// Whether the byte `c` is in the class opening at pattern[0] ("["); `length` gets the class's
// length. False, with `malformed` set, for a class git refuses.
inline bool in_class(std::string_view p, unsigned char c, std::size_t& length, bool& malformed) {
  std::size_t i = 1;
  bool negated = false;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
    negated = true;
    ++i;
  }
  bool matched = false;
  int previous = -1;
  bool first = true;
  while (true) {
    if (i >= p.size()) {
      malformed = true;
      return false;
    }
    const auto ch = static_cast<unsigned char>(p[i]);
    if (ch == ']' && !first) break;
    first = false;
    if (ch == '\\') {
      if (++i >= p.size()) {
        malformed = true;
        return false;
      }
      const auto quoted = static_cast<unsigned char>(p[i]);
      matched = matched || quoted == c;
      previous = quoted;
    } else if (ch == '-' && previous >= 0 && i + 1 < p.size() && p[i + 1] != ']') {
      auto high = static_cast<unsigned char>(p[++i]);
      if (high == '\\') {
        if (++i >= p.size()) {
          malformed = true;
          return false;
        }
        high = static_cast<unsigned char>(p[i]);
      }
      matched = matched || (c >= previous && c <= high);
      previous = -1;
    } else if (ch == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      const std::size_t close = p.find(']', i + 2);
      if (close == std::string_view::npos) {
        malformed = true;
        return false;
      }
      if (close == i + 2 || p[close - 1] != ':') {
        matched = matched || c == '[';
        previous = '[';
      } else {
        const std::string name(p.substr(i + 2, close - 1 - (i + 2)));
        const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
        const bool digit = c >= '0' && c <= '9', graph = c > 0x20 && c < 0x7f;
        bool in = false;
        if (name == "alnum")
          in = upper || lower || digit;
        else if (name == "alpha")
          in = upper || lower;
        else if (name == "blank")
          in = c == ' ' || c == '\t';
        else if (name == "cntrl")
          in = c < 0x20 || c == 0x7f;
        else if (name == "digit")
          in = digit;
        else if (name == "graph")
          in = graph;
        else if (name == "lower")
          in = lower;
        else if (name == "print")
          in = graph || c == ' ';
        else if (name == "punct")
          in = graph && !upper && !lower && !digit;
        else if (name == "space")
          in = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        else if (name == "upper")
          in = upper;
        else if (name == "xdigit")
          in = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        else {
          malformed = true;
          return false;
        }
        matched = matched || in;
        previous = -1;
        i = close;
      }
    } else {
      matched = matched || ch == c;
      previous = ch;
    }
    ++i;
  }
  length = i + 1;
  return matched != negated && c != '/';
}

// git's wildmatch in path mode, by plain recursion: does pattern[at..] match all of `t`?
inline bool wild(std::string_view pattern, std::size_t at, std::string_view t) {
  const std::string_view p = pattern.substr(at);
  if (p.empty()) return t.empty();
  const char c = p[0];
  if (c == '*') {
    std::size_t run = 0;
    while (run < p.size() && p[run] == '*')
      ++run;
    const std::string_view rest = p.substr(run);
    // As git reads a .gitignore line: its plain leading text is compared apart, and the rest
    // matched as a pattern of its own.
    const bool after_slash =
        at == 0 || pattern[at - 1] == '/' || at == pattern.find_first_of("*?[\\");
    const bool crosses =
        run >= 2 && after_slash && (rest.empty() || rest[0] == '/' || rest.substr(0, 2) == "\\/");
    // "**/" may also stand for no folder at all.
    if (crosses && !rest.empty() && rest[0] == '/' && wild(pattern, at + run + 1, t)) return true;
    for (std::size_t i = 0; i <= t.size(); ++i) {
      if (wild(pattern, at + run, t.substr(i))) return true;
      if (i < t.size() && t[i] == '/' && !crosses) return false;
    }
    return false;
  }
  if (t.empty()) return false;
  if (c == '\\') return p.size() >= 2 && t[0] == p[1] && wild(pattern, at + 2, t.substr(1));
  if (c == '?') return t[0] != '/' && wild(pattern, at + 1, t.substr(1));
  if (c == '[') {
    std::size_t length = 0;
    bool malformed = false;
    return in_class(p, static_cast<unsigned char>(t[0]), length, malformed) &&
           wild(pattern, at + length, t.substr(1));
  }
  return t[0] == c && wild(pattern, at + 1, t.substr(1));
}

// Whether the gitignore-style `pattern` leaves out `path`: a pattern without an inner "/"
// matches any one name of the path, an anchored one the path from the top; a trailing "/"
// limits it to folders, and a folder's match covers what lies below it.
inline bool excludes(std::string_view pattern, std::string_view path) {
  const std::size_t first = pattern.find_first_not_of('/');
  if (first == std::string_view::npos) return false;
  const std::size_t last = pattern.find_last_not_of('/');
  const bool folders_only = last + 1 < pattern.size();
  const bool anchored =
      first > 0 || pattern.substr(first, last + 1 - first).find('/') != std::string_view::npos;
  const std::string_view body = pattern.substr(first, last + 1 - first);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const bool whole = end == path.size();
    if (!whole || !folders_only) {
      const std::string_view tried =
          anchored ? path.substr(0, end) : path.substr(start, end - start);
      if (wild(body, 0, tried)) return true;
    }
    if (whole) break;
    start = end + 1;
  }
  return false;
}

}  // namespace reference
