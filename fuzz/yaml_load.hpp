// Harness helper: loads a YAML text with libyaml's parser into a JSON value, resolving plain
// scalars by the YAML 1.2 core schema, so a rendered report can be compared with its data.
#pragma once

#include <yaml.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fuzzing {

using Json = nlohmann::ordered_json;

inline bool all_of(std::string_view s, std::string_view allowed) {
  return !s.empty() && s.find_first_not_of(allowed) == std::string_view::npos;
}

inline std::string_view drop_sign(std::string_view s) {
  return !s.empty() && (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, the finite floats of the core schema
// (digit runs included).
inline bool is_core_float(std::string_view s) {
  s = drop_sign(s);
  const std::size_t e = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, e);
  if (e != std::string_view::npos && !all_of(drop_sign(s.substr(e + 1)), "0123456789"))
    return false;
  const std::size_t dot = mantissa.find('.');
  if (dot == std::string_view::npos) return all_of(mantissa, "0123456789");
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction = mantissa.substr(dot + 1);
  if (whole.empty()) return all_of(fraction, "0123456789");
  return all_of(whole, "0123456789") && (fraction.empty() || all_of(fraction, "0123456789"));
}

// True when the core schema (or a reader accepting 0b, 0o and 0x with a sign) reads a plain
// `s` as something other than a string.
inline bool resolves_to_non_string(std::string_view s) {
  for (std::string_view word : {"", "~", "null", "Null", "NULL", "true", "True", "TRUE", "false",
                                "False", "FALSE", ".nan", ".NaN", ".NAN"})
    if (s == word) return true;
  const std::string_view unsigned_part = drop_sign(s);
  for (std::string_view word : {".inf", ".Inf", ".INF"})
    if (unsigned_part == word) return true;
  if (unsigned_part.size() > 2 && unsigned_part[0] == '0') {
    const std::string_view digits = unsigned_part.substr(2);
    if (unsigned_part[1] == 'x' && all_of(digits, "0123456789abcdefABCDEF")) return true;
    if (unsigned_part[1] == 'o' && all_of(digits, "01234567")) return true;
    if (unsigned_part[1] == 'b' && all_of(digits, "01")) return true;
  }
  return is_core_float(s);
}

// An integer for a plain [-+]?[0-9]+ that fits in 64 bits.
inline std::optional<Json> plain_integer(const std::string& s) {
  if (!all_of(drop_sign(s), "0123456789")) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  if (s[0] == '-') {
    const long long value = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0) return std::nullopt;
    return Json(static_cast<std::int64_t>(value));
  }
  const unsigned long long value = std::strtoull(s.c_str(), &end, 10);
  if (errno != 0) return std::nullopt;
  return Json(static_cast<std::uint64_t>(value));
}

class YamlLoader {
 public:
  explicit YamlLoader(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
  }
  ~YamlLoader() { yaml_parser_delete(&parser_); }
  YamlLoader(const YamlLoader&) = delete;
  YamlLoader& operator=(const YamlLoader&) = delete;

  std::optional<Json> load() {
    if (!expect(YAML_STREAM_START_EVENT) || !expect(YAML_DOCUMENT_START_EVENT)) return {};
    std::optional<Json> document = value();
    if (!document || !expect(YAML_DOCUMENT_END_EVENT) || !expect(YAML_STREAM_END_EVENT)) return {};
    return document;
  }

 private:
  struct Event {
    yaml_event_t event{};
    bool ok = false;
    ~Event() {
      if (ok) yaml_event_delete(&event);
    }
  };

  yaml_event_type_t next_type(Event& e) {
    e.ok = yaml_parser_parse(&parser_, &e.event) != 0;
    return e.ok ? e.event.type : YAML_NO_EVENT;
  }
  bool expect(yaml_event_type_t type) {
    Event e;
    return next_type(e) == type;
  }
  // Reads the next event and the value it starts.
  std::optional<Json> value() {
    Event e;
    return value_of(e, next_type(e));
  }

  std::optional<Json> value_of(Event& e, yaml_event_type_t type) {
    if (++depth_ > 64) return {};
    std::optional<Json> result;
    if (type == YAML_SCALAR_EVENT) {
      result = scalar(e.event);
    } else if (type == YAML_SEQUENCE_START_EVENT && e.event.data.sequence_start.tag == nullptr) {
      Json list = Json::array();
      while (true) {
        Event item;
        const yaml_event_type_t t = next_type(item);
        if (t == YAML_SEQUENCE_END_EVENT) {
          result = std::move(list);
          break;
        }
        std::optional<Json> element = value_of(item, t);
        if (!element) break;
        list.push_back(std::move(*element));
      }
    } else if (type == YAML_MAPPING_START_EVENT && e.event.data.mapping_start.tag == nullptr) {
      Json object = Json::object();
      while (true) {
        Event key;
        const yaml_event_type_t t = next_type(key);
        if (t == YAML_MAPPING_END_EVENT) {
          result = std::move(object);
          break;
        }
        std::optional<Json> name = value_of(key, t);
        if (!name || !name->is_string() || object.contains(*name)) break;
        std::optional<Json> member = value();
        if (!member) break;
        object[name->get<std::string>()] = std::move(*member);
      }
    }
    --depth_;
    return result;
  }

  static std::optional<Json> scalar(const yaml_event_t& event) {
    const auto& s = event.data.scalar;
    if (s.tag != nullptr || s.anchor != nullptr) return {};
    std::string text(reinterpret_cast<const char*>(s.value), s.length);
    if (s.style != YAML_PLAIN_SCALAR_STYLE) return Json(text);
    if (std::optional<Json> number = plain_integer(text)) return number;
    if (resolves_to_non_string(text)) return Json{{"non-string", text}};
    return Json(text);
  }

  yaml_parser_t parser_{};
  int depth_ = 0;
};

// The one document of `text`: mappings become objects (keys must be texts), sequences arrays,
// quoted and block scalars strings, plain scalars integers or strings, and {"non-string":
// text} for a plain null, boolean, float or other number form. Nothing for a parse error,
// several documents, duplicate keys, aliases or tags.
inline std::optional<Json> load_yaml(std::string_view text) {
  YamlLoader loader(text);
  return loader.load();
}

}  // namespace fuzzing
