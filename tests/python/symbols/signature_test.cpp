// Parsing declaration headers into parameters, return annotations and the async flag.
#include "python/symbols/signature.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velquorin {
namespace {

using K = ParameterKind;

// An absent annotation or default is nullopt, which is distinct from an empty string.
struct Expected {
  std::string name;
  ParameterKind kind;
  std::optional<std::string> annotation;
  std::optional<std::string> default_value;
};

// The has-default flag is derived from whether a default is present, so an empty default such as
// the one in "x=" still counts as a default.
Parameter make(const Expected& e) {
  return Parameter{e.name, e.kind, e.annotation, e.default_value, e.default_value.has_value()};
}

struct Case {
  std::string header;
  std::vector<Expected> parameters;
};

// The / and * markers, and a bare ** with no name, are not parameters themselves. A bare * or a
// *args makes the parameters after it keyword-only. Commas inside brackets and quotes do not
// split, surrounding whitespace is trimmed while inner spaces stay, and a trailing comma adds
// nothing. A piece with an empty name, such as "=5", is dropped. Without both parentheses the list
// is empty.
TEST(ParseSignature, ParametersOfEachKindAndForm) {
  const std::optional<std::string> none;
  const Case cases[] = {
      {"def f(a, /, b, *, c, **kw):",
       {{"a", K::positional_only, none, none},
        {"b", K::positional_or_keyword, none, none},
        {"c", K::keyword_only, none, none},
        {"kw", K::var_keyword, none, none}}},
      {"def g(*args, d=1):",
       {{"args", K::var_positional, none, none}, {"d", K::keyword_only, none, "1"}}},
      {"def h(x: Dict[str, int] = {}, y: 'a,b' = ','):",
       {{"x", K::positional_or_keyword, "Dict[str, int]", "{}"},
        {"y", K::positional_or_keyword, "'a,b'", "','"}}},
      // "=" is split before ":", so a lambda default stays whole.
      {"def f(key=lambda x: x):", {{"key", K::positional_or_keyword, none, "lambda x: x"}}},
      {"def f(x=, =5):", {{"x", K::positional_or_keyword, none, ""}}},
      {"def f(*args: int, **kwargs: Any) -> None:",
       {{"args", K::var_positional, "int", none}, {"kwargs", K::var_keyword, "Any", none}}},
      // Only the first "/" marks the end of the positional-only parameters.
      {"def f(a, /, b, /, c):",
       {{"a", K::positional_only, none, none},
        {"b", K::positional_or_keyword, none, none},
        {"c", K::positional_or_keyword, none, none}}},
      {"def f(self, a:int=3, *, b :  List[ int ]  =  None,):",
       {{"self", K::positional_or_keyword, none, none},
        {"a", K::positional_or_keyword, "int", "3"},
        {"b", K::keyword_only, "List[ int ]", "None"}}},
      // Escaped quotes stay inside their run; any closing bracket closes any opening one.
      {R"x(def f(y='a\',b', z=(1, 2], w=")"):)x",
       {{"y", K::positional_or_keyword, none, R"('a\',b')"},
        {"z", K::positional_or_keyword, none, "(1, 2]"},
        {"w", K::positional_or_keyword, none, R"x(")")x"}}},
      // Stray closing brackets never take the depth below zero.
      {"def f(a=1), b=2):",
       {{"a", K::positional_or_keyword, none, "1)"}, {"b", K::positional_or_keyword, none, "2"}}},
      {"def f():", {}},
      {"def f(*, **):", {}},
      {"def f", {}},
      {"def f(a, b", {}},
      // The last ")" before the first "(": no parameter text.
      {"def f) a, b (:", {}},
      // Type parameters before the parameter list, with brackets and quotes of their own.
      {"def f[T: (int, str)](x: T) -> T:", {{"x", K::positional_or_keyword, "T", none}}},
      {"def f[T: \"(a\", *Ts](a, *b: *Ts):",
       {{"a", K::positional_or_keyword, none, none}, {"b", K::var_positional, "*Ts", none}}},
  };
  for (const Case& c : cases) {
    std::vector<Parameter> expected;
    for (const Expected& e : c.parameters)
      expected.push_back(make(e));
    EXPECT_EQ(parse_signature(c.header).parameters, expected) << c.header;
  }
}

// A line break and the indentation after it inside an annotation become one space. The trailing
// comma after *rest adds no parameter, so both forms give the same three parameters.
TEST(ParseSignature, MultiLineHeaderMatchesOneLineForm) {
  Signature one = parse_signature("def f(a: int, b: Dict[str, int] = {}, *rest) -> str:");
  Signature many = parse_signature(
      "def f(\n    a: int,\n    b: Dict[str,\n            int] = {},\n    *rest,\n) -> str:");
  EXPECT_EQ(one.parameters, many.parameters);
  EXPECT_EQ(one.return_annotation, many.return_annotation);
  EXPECT_EQ(one.parameters.size(), 3u);
}

// Comments are not stripped here: everything after the comma up to the name, including the comment
// and the line break, becomes the second parameter's name.
TEST(ParseSignature, CommentInsideParenthesesStartsTheNextPiece) {
  Signature s = parse_signature("def f(a,  # first\n      b):");
  ASSERT_EQ(s.parameters.size(), 2u);
  EXPECT_EQ(s.parameters[1].name, "# first\n      b");
}

// Trailing colons and spaces are trimmed from the text after "->", and a broken line inside it
// becomes one space. "- >" is not an arrow. The quoted ")" counts as the last one, so no arrow
// follows it.
TEST(ParseSignature, ReturnAnnotation) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"def f() -> Optional[ int ]:", "Optional[ int ]"},
      {"def f():", std::nullopt},
      {"def f() ->  Dict[str,\n      int] ::", "Dict[str, int]"},
      {"def f() -> :", std::nullopt},
      {"def f() - > int:", std::nullopt},
      {"def f(a) -> 'x)' :", std::nullopt},  // only the text after the last ")" counts
      {"class C:", std::nullopt},
  };
  for (const auto& [header, expected] : cases)
    EXPECT_EQ(parse_signature(header).return_annotation, expected) << header;
}

// The prefix must be "async def" with exactly one space between the words.
TEST(ParseSignature, AsyncNeedsExactlyOneSpace) {
  EXPECT_TRUE(parse_signature("async def f():").is_async);
  EXPECT_FALSE(parse_signature("async  def f():").is_async);
  EXPECT_FALSE(parse_signature("async\tdef f():").is_async);
  EXPECT_FALSE(parse_signature("def f():").is_async);
}

}  // namespace
}  // namespace velquorin
