// Compiling glob patterns into tokens and running them as a set of live positions over the text.
#include "git/wildmatch.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace velquorin {

namespace {

// The members of a "[:name:]" class among the ASCII bytes, or nothing for an unknown name.
std::optional<std::bitset<256>> named_class(std::string_view name) {
  std::bitset<256> set;
  auto add_if = [&](auto test) {
    for (unsigned c = 0; c < 0x80; ++c)
      if (test(c)) set.set(c);
  };
  auto upper = [](unsigned c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](unsigned c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](unsigned c) { return c >= '0' && c <= '9'; };
  auto alpha = [&](unsigned c) { return upper(c) || lower(c); };
  auto graph = [](unsigned c) { return c > 0x20 && c < 0x7f; };
  if (name == "alnum") {
    add_if([&](unsigned c) { return alpha(c) || digit(c); });
  } else if (name == "alpha") {
    add_if(alpha);
  } else if (name == "blank") {
    add_if([](unsigned c) { return c == ' ' || c == '\t'; });
  } else if (name == "cntrl") {
    add_if([](unsigned c) { return c < 0x20 || c == 0x7f; });
  } else if (name == "digit") {
    add_if(digit);
  } else if (name == "graph") {
    add_if(graph);
  } else if (name == "lower") {
    add_if(lower);
  } else if (name == "print") {
    add_if([&](unsigned c) { return c == ' ' || graph(c); });
  } else if (name == "punct") {
    add_if([&](unsigned c) { return graph(c) && !alpha(c) && !digit(c); });
  } else if (name == "space") {
    add_if([](unsigned c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  } else if (name == "upper") {
    add_if(upper);
  } else if (name == "xdigit") {
    add_if(
        [&](unsigned c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
  } else {
    return std::nullopt;
  }
  return set;
}

// Reads the class whose "[" is at `pattern[at]` the way git's wildmatch does; sets `at` to its
// closing "]". Nothing when the class is malformed.
std::optional<std::bitset<256>> read_class(std::string_view pattern, std::size_t& at) {
  auto get = [&](std::size_t i) -> unsigned {
    return i < pattern.size() ? static_cast<unsigned char>(pattern[i]) : 0u;
  };
  std::bitset<256> members;
  std::size_t p = at + 1;
  unsigned ch = get(p);
  bool negated = false;
  if (ch == '!' || ch == '^') {
    negated = true;
    ch = get(++p);
  }
  unsigned previous = 0;
  do {
    if (p >= pattern.size()) return std::nullopt;
    if (ch == '\\') {
      if (++p >= pattern.size()) return std::nullopt;
      ch = get(p);
      members.set(ch);
    } else if (ch == '-' && previous != 0 && p + 1 < pattern.size() && get(p + 1) != ']') {
      ch = get(++p);
      if (ch == '\\') {
        if (++p >= pattern.size()) return std::nullopt;
        ch = get(p);
      }
      for (unsigned c = previous; c <= ch; ++c)
        members.set(c);
      ch = 0;
    } else if (ch == '[' && get(p + 1) == ':') {
      const std::size_t name_start = p + 2;
      std::size_t close = name_start;
      while (close < pattern.size() && pattern[close] != ']')
        ++close;
      if (close >= pattern.size()) return std::nullopt;
      if (close < name_start + 1 || pattern[close - 1] != ':') {
        // No ":]": the "[" is an ordinary member.
        members.set('[');
      } else {
        auto named = named_class(pattern.substr(name_start, close - 1 - name_start));
        if (!named) return std::nullopt;
        members |= *named;
        p = close;
        ch = 0;
      }
    } else {
      members.set(ch);
    }
    previous = ch;
    ch = get(++p);
  } while (p < pattern.size() && ch != ']');
  if (p >= pattern.size()) return std::nullopt;
  at = p;
  if (negated) members.flip();
  members.reset('/');
  return members;
}

// Live positions of a run: a flag per token position, position tokens.size() meaning matched.
// kEntered marks a position reached by a transition or an empty step, kStayed one that only a
// run of "*" or "**" kept by reading a byte: "**/" may match nothing only when entered.
constexpr std::uint8_t kEntered = 1;
constexpr std::uint8_t kStayed = 2;

struct Positions {
  std::vector<std::uint8_t> live;
  bool any = false;
};

// Adds the positions reachable from the live ones without reading a byte.
void close_over_empty(const Glob& glob, Positions& positions) {
  const std::size_t size = glob.tokens.size();
  for (std::size_t i = 0; i < size; ++i) {
    if (!positions.live[i]) continue;
    const GlobToken& token = glob.tokens[i];
    if (token.kind == GlobToken::Kind::star || token.kind == GlobToken::Kind::any_run)
      positions.live[i + 1] = kEntered;
    if (token.may_skip_slash && positions.live[i] == kEntered) positions.live[i + 2] = kEntered;
  }
}

void enter(Positions& positions, std::size_t i) {
  positions.live[i] = kEntered;
  positions.any = true;
}

// Keeps a star's position live without entering it again (an entry earlier in the same step
// stands).
void stay(Positions& positions, std::size_t i) {
  if (positions.live[i] == 0) positions.live[i] = kStayed;
  positions.any = true;
}

// The positions after reading `c`.
void step(const Glob& glob, const Positions& from, Positions& to, unsigned char c) {
  const std::size_t size = glob.tokens.size();
  std::fill(to.live.begin(), to.live.end(), 0);
  to.any = false;
  for (std::size_t i = 0; i < size; ++i) {
    if (!from.live[i]) continue;
    const GlobToken& token = glob.tokens[i];
    switch (token.kind) {
      case GlobToken::Kind::byte:
        if (token.byte == c) enter(to, i + 1);
        break;
      case GlobToken::Kind::any:
        if (c != '/') enter(to, i + 1);
        break;
      case GlobToken::Kind::byte_class:
        if (glob.classes[token.klass].test(c)) enter(to, i + 1);
        break;
      case GlobToken::Kind::star:
        if (c != '/') stay(to, i);
        break;
      case GlobToken::Kind::any_run:
        stay(to, i);
        break;
    }
  }
  close_over_empty(glob, to);
}

}  // namespace

Glob compile_glob(std::string_view pattern) {
  Glob glob;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    GlobToken token;
    if (c == '\\') {
      if (i + 1 >= pattern.size()) {
        glob.matches_nothing = true;
        return glob;
      }
      token.byte = static_cast<unsigned char>(pattern[++i]);
    } else if (c == '?') {
      token.kind = GlobToken::Kind::any;
    } else if (c == '[') {
      auto members = read_class(pattern, i);
      if (!members) {
        glob.matches_nothing = true;
        return glob;
      }
      token.kind = GlobToken::Kind::byte_class;
      token.klass = static_cast<std::uint32_t>(glob.classes.size());
      glob.classes.push_back(*members);
    } else if (c == '*') {
      std::size_t end = i;
      while (end < pattern.size() && pattern[end] == '*')
        ++end;
      // git compares a .gitignore pattern's leading plain text on its own and matches the
      // rest from there, so stars right after that text count as the pattern's start.
      const bool after_slash =
          i == 0 || pattern[i - 1] == '/' || i == pattern.find_first_of("*?[\\");
      const std::string_view rest = pattern.substr(end);
      const bool before_slash =
          rest.empty() || rest.front() == '/' || (rest.size() >= 2 && rest.substr(0, 2) == "\\/");
      token.kind = end - i >= 2 && after_slash && before_slash ? GlobToken::Kind::any_run
                                                               : GlobToken::Kind::star;
      token.may_skip_slash =
          token.kind == GlobToken::Kind::any_run && !rest.empty() && rest.front() == '/';
      i = end - 1;
    } else {
      token.byte = static_cast<unsigned char>(c);
    }
    glob.tokens.push_back(token);
  }
  return glob;
}

namespace {

// The live positions before the first byte: scratch buffers of the calling thread, sized for
// `glob`, so that matching allocates nothing once they have grown.
std::pair<Positions*, Positions*> start_positions(const Glob& glob) {
  thread_local Positions current;
  thread_local Positions next;
  const std::size_t size = glob.tokens.size() + 1;
  current.live.assign(size, 0);
  next.live.assign(size, 0);
  current.live[0] = kEntered;
  current.any = true;
  close_over_empty(glob, current);
  return {&current, &next};
}

// Whether `text` can begin where the glob's leading plain bytes say.
bool fits_literal_start(const Glob& glob, std::string_view text) {
  std::size_t i = 0;
  for (; i < glob.tokens.size() && glob.tokens[i].kind == GlobToken::Kind::byte; ++i) {
    if (i >= text.size() || static_cast<unsigned char>(text[i]) != glob.tokens[i].byte)
      return false;
  }
  return true;
}

}  // namespace

bool glob_matches_path_or_folder(const Glob& glob, std::string_view path, bool whole) {
  if (glob.matches_nothing || !fits_literal_start(glob, path)) return false;
  const std::size_t end = glob.tokens.size();
  auto [current, next] = start_positions(glob);
  for (const char c : path) {
    if (c == '/' && current->live[end]) return true;
    step(glob, *current, *next, static_cast<unsigned char>(c));
    if (!next->any) return false;
    std::swap(current, next);
  }
  return whole && current->live[end];
}

bool glob_matches(const Glob& glob, std::string_view text) {
  if (glob.matches_nothing || !fits_literal_start(glob, text)) return false;
  const std::size_t end = glob.tokens.size();
  auto [current, next] = start_positions(glob);
  for (const char c : text) {
    step(glob, *current, *next, static_cast<unsigned char>(c));
    if (!next->any) return false;
    std::swap(current, next);
  }
  return current->live[end];
}

}  // namespace velquorin
