// Scalar style rules for YAML texts: double quotes for Unicode line breaks, literal for line
// breaks, single quotes for look-alikes of null, booleans and numbers.
#include "report/render_scalar_style.hpp"

#include <cstddef>

namespace velquorin {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_octal_digit(char c) {
  return c >= '0' && c <= '7';
}

bool is_binary_digit(char c) {
  return c == '0' || c == '1';
}

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when `text` is one or more characters that all satisfy `pred`.
template <typename Pred>
bool all_of_nonempty(std::string_view text, Pred pred) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!pred(c)) return false;
  }
  return true;
}

std::string_view without_sign(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return text;
}

bool is_null(std::string_view text) {
  return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

bool is_bool(std::string_view text) {
  return text == "true" || text == "True" || text == "TRUE" || text == "false" || text == "False" ||
         text == "FALSE";
}

// Decimal digits with an optional sign (leading zeros included, so "007" and "-012" count),
// or a 0x, 0o or 0b number, also with an optional sign.
bool is_integer(std::string_view text) {
  const std::string_view digits = without_sign(text);
  if (all_of_nonempty(digits, is_digit)) return true;
  if (digits.size() < 2 || digits[0] != '0') return false;
  const std::string_view rest = digits.substr(2);
  switch (digits[1]) {
    case 'x':
      return all_of_nonempty(rest, is_hex_digit);
    case 'o':
      return all_of_nonempty(rest, is_octal_digit);
    case 'b':
      return all_of_nonempty(rest, is_binary_digit);
    default:
      return false;
  }
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_decimal_float(std::string_view text) {
  std::string_view rest = without_sign(text);
  std::size_t i = 0;
  std::size_t int_digits = 0;
  while (i < rest.size() && is_digit(rest[i]))
    ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && is_digit(rest[i]))
      ++i, ++frac_digits;
    if (int_digits == 0 && frac_digits == 0) return false;
  } else if (int_digits == 0) {
    return false;
  }
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    std::string_view exponent = without_sign(rest.substr(i + 1));
    return all_of_nonempty(exponent, is_digit);
  }
  return i == rest.size();
}

bool is_special_float(std::string_view text) {
  const std::string_view unsigned_text = without_sign(text);
  if (unsigned_text == ".inf" || unsigned_text == ".Inf" || unsigned_text == ".INF") return true;
  return text == ".nan" || text == ".NaN" || text == ".NAN";
}

}  // namespace

bool reads_back_as_non_string(std::string_view text) {
  return is_null(text) || is_bool(text) || is_integer(text) || is_decimal_float(text) ||
         is_special_float(text);
}

bool holds_unicode_line_break(std::string_view text) {
  // U+0085 is C2 85 in UTF-8, U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
  return text.find("\xc2\x85") != std::string_view::npos ||
         text.find("\xe2\x80\xa8") != std::string_view::npos ||
         text.find("\xe2\x80\xa9") != std::string_view::npos;
}

YamlTextStyle yaml_text_style(std::string_view text) {
  if (holds_unicode_line_break(text)) return YamlTextStyle::double_quoted;
  if (text.find_first_of("\n\r") != std::string_view::npos) return YamlTextStyle::literal;
  if (reads_back_as_non_string(text)) return YamlTextStyle::single_quoted;
  return YamlTextStyle::emitter_choice;
}

}  // namespace velquorin
