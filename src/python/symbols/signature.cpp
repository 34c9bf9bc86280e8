// Parses a function's declaration header text into its parameters, return annotation and
// async flag, with a scanner that skips quoted runs and bracketed text.
#include "python/symbols/signature.hpp"

#include <cstddef>
#include <vector>

#include "core/text.hpp"
#include "python/text_fast.hpp"

namespace velquorin {

namespace {

// Tracks quoted runs and bracket depth while a text is read byte by byte.
struct TopLevelScanner {
  char quote = 0;  // the character that opened the current quoted run, 0 outside one
  bool escaped = false;
  std::size_t depth = 0;

  // Reads one byte; true when that byte lies outside any quoted run at bracket depth zero and
  // is neither a quote nor a bracket.
  bool at_top_level(char c) {
    if (quote != 0) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == quote) {
        quote = 0;
      }
      return false;
    }
    switch (c) {
      case '\'':
      case '"':
        quote = c;
        return false;
      case '(':
      case '[':
      case '{':
        ++depth;
        return false;
      case ')':
      case ']':
      case '}':
        if (depth > 0) --depth;
        return false;
      default:
        return depth == 0;
    }
  }
};

std::size_t find_top_level(std::string_view text, char wanted) {
  TopLevelScanner scanner;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (scanner.at_top_level(text[i]) && text[i] == wanted) return i;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> split_top_level(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  TopLevelScanner scanner;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (scanner.at_top_level(text[i]) && text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Completes a parameter from the text after its star prefix: "name: annotation = default".
void append_parameter(std::vector<Parameter>& out, std::string_view rest, ParameterKind kind) {
  Parameter parameter;
  parameter.kind = kind;
  std::string_view head = rest;
  std::size_t equals = find_top_level(rest, '=');
  if (equals != std::string_view::npos) {
    parameter.default_value = normalize_fast(rest.substr(equals + 1));
    parameter.has_default = true;
    head = rest.substr(0, equals);
  }
  head = trim_fast(head);
  std::size_t colon = find_top_level(head, ':');
  if (colon != std::string_view::npos) {
    parameter.annotation = normalize_fast(head.substr(colon + 1));
    head = head.substr(0, colon);
  }
  std::string_view name = trim_fast(head);
  if (name.empty()) return;
  parameter.name = std::string(name);
  out.push_back(std::move(parameter));
}

// The "(" that opens the parameter list: the first one outside quotes and brackets, so that
// a type-parameter list such as "[T: (int, str)]" before it is passed over. A header without
// such a "(" (only in files with parse errors) falls back to its first "(".
std::size_t find_parameters_open(std::string_view header) {
  TopLevelScanner scanner;
  for (std::size_t i = 0; i < header.size(); ++i) {
    bool outside = scanner.quote == 0 && scanner.depth == 0;
    scanner.at_top_level(header[i]);
    if (outside && header[i] == '(') return i;
  }
  return header.find('(');
}

std::vector<Parameter> parse_parameters(std::string_view header) {
  std::vector<Parameter> parameters;
  std::size_t open = find_parameters_open(header);
  std::size_t close = header.rfind(')');
  // A ")" before the first "(" leaves no parameter text at all.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return parameters;
  }
  std::vector<std::string_view> pieces =
      split_top_level(header.substr(open + 1, close - open - 1), ',');
  std::size_t slash = std::string_view::npos;  // index of the first "/" piece
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (trim_fast(pieces[i]) == "/") {
      slash = i;
      break;
    }
  }
  bool after_star = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = trim_fast(pieces[i]);
    if (piece.empty() || piece == "/") continue;
    if (piece == "*") {
      after_star = true;
      continue;
    }
    if (starts_with(piece, "**")) {
      append_parameter(parameters, piece.substr(2), ParameterKind::var_keyword);
    } else if (starts_with(piece, "*")) {
      after_star = true;
      append_parameter(parameters, piece.substr(1), ParameterKind::var_positional);
    } else if (slash != std::string_view::npos && i < slash) {
      append_parameter(parameters, piece, ParameterKind::positional_only);
    } else if (after_star) {
      append_parameter(parameters, piece, ParameterKind::keyword_only);
    } else {
      append_parameter(parameters, piece, ParameterKind::positional_or_keyword);
    }
  }
  return parameters;
}

std::optional<std::string> parse_return_annotation(std::string_view header) {
  std::size_t close = header.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view after = trim_fast(header.substr(close + 1));
  if (!starts_with(after, "->")) return std::nullopt;
  std::string_view annotation = trim_fast(after.substr(2));
  while (!annotation.empty() && annotation.back() == ':')
    annotation.remove_suffix(1);
  annotation = trim_fast(annotation);
  if (annotation.empty()) return std::nullopt;
  return normalize_fast(annotation);
}

}  // namespace

Signature parse_signature(std::string_view header) {
  Signature signature;
  signature.parameters = parse_parameters(header);
  signature.return_annotation = parse_return_annotation(header);
  signature.is_async = starts_with(header, "async def ");
  return signature;
}

}  // namespace velquorin
