// An immutable text held once and shared by every record that names it, so that records made
// per reference or per hit do not each copy a text that can be as long as the file.
#pragma once

#include <compare>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace velquorin {

class SharedText {
 public:
  // The empty text; holds no allocation.
  SharedText() = default;
  // Takes `text` as a new shared text. Implicit, so a record field can be set from a string.
  SharedText(std::string text)
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  SharedText(std::string_view text) : SharedText(std::string(text)) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}
  // Shares a text held elsewhere (a table of texts that are shared by content, say).
  explicit SharedText(std::shared_ptr<const std::string> text)
      : text_(text && !text->empty() ? std::move(text) : nullptr) {}

  const std::string& str() const { return text_ ? *text_ : empty_string(); }
  std::string_view view() const { return str(); }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return text_ ? text_->size() : 0; }
  bool empty() const { return size() == 0; }

  // True when both hold the very same shared text (or both are empty): equal without reading.
  bool same_as(const SharedText& other) const { return text_ == other.text_; }
  // The address of the shared text, the same for every copy of it; null for the empty text.
  const void* identity() const { return text_.get(); }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.same_as(b) || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) {
    return a.view() <=> b;
  }

 private:
  static const std::string& empty_string() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> text_;
};

}  // namespace velquorin
