// Structured signature of a function header, parsed from the header text alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquorin {

enum class ParameterKind {
  positional_only,
  positional_or_keyword,
  keyword_only,
  var_positional,
  var_keyword
};

struct Parameter {
  std::string name;
  ParameterKind kind = ParameterKind::positional_or_keyword;
  std::optional<std::string> annotation;
  std::optional<std::string> default_value;  // `default` in the report vocabulary
  bool has_default = false;

  bool operator==(const Parameter&) const = default;
};

struct Signature {
  std::vector<Parameter> parameters;
  std::optional<std::string> return_annotation;
  bool is_async = false;

  bool operator==(const Signature&) const = default;
};

// Parses a declaration header such as "def f(a, b=1) -> int:". Never fails.
Signature parse_signature(std::string_view header);

}  // namespace velquorin
