// YAML rendering: walks the report tree and feeds it to the libyaml emitter as block
// mappings and sequences, choosing each text's scalar style.
#include <yaml.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "core/out_of_memory.hpp"
#include "core/text.hpp"
#include "report/render.hpp"
#include "report/render_scalar_style.hpp"
#include "report/render_tree.hpp"

namespace velquorin {

namespace {

using Tree = nlohmann::ordered_json;

// Where the emitter writes: libyaml's C frames cannot carry an exception, so a failed
// append is remembered and reported to libyaml as a write error.
struct Output {
  // A reference to the caller's string, so the string must outlive every write through this
  // Output.
  std::string& text;
  bool out_of_memory = false;
};

// The write handler libyaml calls with emitted bytes: 1 means written, 0 a write error. A
// std::bad_alloc is caught here so it never unwinds through libyaml's C frames; the flag lets
// emitter_error report it as out of memory, not as a plain write failure.
int append_output(void* data, unsigned char* buffer, size_t size) {
  auto* output = static_cast<Output*>(data);
  try {
    output->text.append(reinterpret_cast<const char*>(buffer), size);
  } catch (const std::bad_alloc&) {
    output->out_of_memory = true;
    return 0;
  }
  return 1;
}

// libyaml's event API takes a non-const yaml_char_t pointer, so const is cast away here.
yaml_char_t* yaml_text(const char* text) {
  return reinterpret_cast<yaml_char_t*>(const_cast<char*>(text));
}

class Emitter {
 public:
  // ok_ records whether initialization worked; the destructor frees only an initialized emitter,
  // and start turns a failed one into an error.
  Emitter() { ok_ = yaml_emitter_initialize(&emitter_) != 0; }
  ~Emitter() {
    if (ok_) yaml_emitter_delete(&emitter_);
  }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  // Must run before node and finish. Unicode on writes non-ASCII characters as they are instead of
  // escaping them. Both document events are implicit, so no "---" or "..." marker is written.
  Status start(Output& output) {
    if (!ok_) return Error{"failed to initialize the YAML emitter", {}};
    output_ = &output;
    yaml_emitter_set_output(&emitter_, append_output, &output);
    yaml_emitter_set_encoding(&emitter_, YAML_UTF8_ENCODING);
    yaml_emitter_set_unicode(&emitter_, 1);
    yaml_emitter_set_width(&emitter_, -1);
    yaml_emitter_set_indent(&emitter_, 2);
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    if (Status s = emit(event); !s) return s;
    yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
    return emit(event);
  }

  // Closes the document and stream, then flushes, so output can stay incomplete until the flush
  // succeeds.
  Status finish() {
    yaml_event_t event;
    yaml_document_end_event_initialize(&event, 1);
    if (Status s = emit(event); !s) return s;
    yaml_stream_end_event_initialize(&event);
    if (Status s = emit(event); !s) return s;
    if (!yaml_emitter_flush(&emitter_)) return emitter_error();
    return ok_status();
  }

  // Only mappings, lists, texts and integers are handled; a float, boolean or null in the tree
  // gives an error, not output.
  Status node(const Tree& tree) {
    switch (tree.type()) {
      case Tree::value_t::object:
        return mapping(tree);
      case Tree::value_t::array:
        return sequence(tree);
      case Tree::value_t::string:
        return text(tree.get_ref<const std::string&>());
      case Tree::value_t::number_unsigned:
        return plain(std::to_string(tree.get<std::uint64_t>()));
      case Tree::value_t::number_integer:
        return plain(std::to_string(tree.get<std::int64_t>()));
      default:
        return Error{"unsupported value in the report tree", {}};
    }
  }

 private:
  Status mapping(const Tree& tree) {
    yaml_event_t event;
    yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
    if (Status s = emit(event); !s) return s;
    // Keys go through text as well, so a key that reads as a number or null gets quoted like a
    // value would.
    for (const auto& [key, value] : tree.items()) {
      if (Status s = text(key); !s) return s;
      if (Status s = node(value); !s) return s;
    }
    yaml_mapping_end_event_initialize(&event);
    return emit(event);
  }

  Status sequence(const Tree& tree) {
    yaml_event_t event;
    // An empty list gets flow style and prints as [].
    const yaml_sequence_style_t style =
        tree.empty() ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE;
    yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, style);
    if (Status s = emit(event); !s) return s;
    for (const Tree& element : tree) {
      if (Status s = node(element); !s) return s;
    }
    yaml_sequence_end_event_initialize(&event);
    return emit(event);
  }

  // A plain scalar that the emitter may write as it is (integers).
  Status plain(const std::string& value) { return scalar(value, 1, 1, YAML_PLAIN_SCALAR_STYLE); }

  // Invalid bytes are replaced before the style is chosen, so the check sees exactly what is
  // written. E.g. "007" reads back as an integer and is written '007'; "a\nb" becomes a literal
  // block. Forced styles pass plain_implicit 0; the fallback lets the emitter quote when plain is
  // not allowed.
  Status text(const std::string& raw) {
    // Texts are UTF-8 by construction; a stray invalid byte becomes U+FFFD instead of a failure.
    const std::string value = is_valid_utf8(raw) ? raw : decode_utf8_lossy(raw);
    switch (yaml_text_style(value)) {
      case YamlTextStyle::double_quoted:
        return scalar(value, 0, 1, YAML_DOUBLE_QUOTED_SCALAR_STYLE);
      case YamlTextStyle::literal:
        return scalar(value, 0, 1, YAML_LITERAL_SCALAR_STYLE);
      case YamlTextStyle::single_quoted:
        return scalar(value, 0, 1, YAML_SINGLE_QUOTED_SCALAR_STYLE);
      case YamlTextStyle::emitter_choice:
        break;
    }
    return scalar(value, 1, 1, YAML_PLAIN_SCALAR_STYLE);
  }

  Status scalar(const std::string& value, int plain_implicit, int quoted_implicit,
                yaml_scalar_style_t style) {
    yaml_event_t event;
    if (!yaml_scalar_event_initialize(&event, nullptr, nullptr, yaml_text(value.c_str()),
                                      static_cast<int>(value.size()), plain_implicit,
                                      quoted_implicit, style)) {
      // The value is valid UTF-8, so only a failed allocation gets here.
      return out_of_memory("rendering the report");
    }
    return emit(event);
  }

  // yaml_emitter_emit takes ownership of the event, also on failure.
  Status emit(yaml_event_t& event) {
    if (!yaml_emitter_emit(&emitter_, &event)) return emitter_error();
    return ok_status();
  }

  // A memory failure inside libyaml and a failed append in append_output both become out of
  // memory; otherwise libyaml's own problem text is used when it has one.
  Error emitter_error() const {
    if (emitter_.error == YAML_MEMORY_ERROR || (output_ != nullptr && output_->out_of_memory))
      return out_of_memory("rendering the report");
    if (emitter_.problem != nullptr) return Error{emitter_.problem, {}};
    return Error{"the YAML emitter failed", {}};
  }

  yaml_emitter_t emitter_{};
  // Null until start runs, which is why emitter_error checks it before reading the flag.
  Output* output_ = nullptr;
  bool ok_ = false;
};

}  // namespace

// The tree is built first, then emitted in start, node, finish order; the inner block ends the
// emitter's life before text is returned.
Result<std::string> render_yaml(const AnalysisReport& report) {
  const Tree tree = report_tree(report);
  std::string text;
  Output output{text};
  {
    Emitter emitter;
    if (Status s = emitter.start(output); !s) return s.error();
    if (Status s = emitter.node(tree); !s) return s.error();
    if (Status s = emitter.finish(); !s) return s.error();
  }
  return text;
}

}  // namespace velquorin
