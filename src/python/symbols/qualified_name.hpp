// A symbol's qualified name as two parts: the names of its enclosing classes, one text shared
// by every member of the class, and its own name. So a class with a long name and many methods
// holds that name once, not once per method.
#pragma once

#include <compare>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "core/shared_text.hpp"

namespace velquorin {

class QualifiedName {
 public:
  QualifiedName() = default;
  // `owner`: the enclosing classes' names joined with "." (empty outside any class).
  QualifiedName(SharedText owner, std::string name)
      : owner_(std::move(owner)), name_(std::move(name)) {}
  // A whole qualified name, split at its last "." (records made by hand, tests). Implicit, so
  // a record field can be set from a text.
  QualifiedName(std::string_view text);
  QualifiedName(const std::string& text) : QualifiedName(std::string_view(text)) {}
  QualifiedName(const char* text) : QualifiedName(std::string_view(text)) {}

  // The enclosing classes' names, shared; empty outside any class.
  const SharedText& owner() const { return owner_; }
  bool has_owner() const { return !owner_.empty(); }
  // The symbol's own name.
  std::string_view name() const { return name_; }

  std::size_t size() const { return has_owner() ? owner_.size() + 1 + name_.size() : name_.size(); }
  bool empty() const { return size() == 0; }
  // The whole text: owner, ".", name. Costs the whole length: for output, not for comparing.
  std::string str() const;
  explicit operator std::string() const { return str(); }
  // Calls `visit` with the parts of the whole text in order (owner, ".", name).
  template <typename Visit>
  void for_each_part(Visit&& visit) const {
    if (has_owner()) {
      visit(owner_.view());
      visit(std::string_view("."));
    }
    visit(std::string_view(name_));
  }

  // Bytewise order of the whole texts; names with the very same owner compare their own
  // names only.
  friend std::strong_ordering operator<=>(const QualifiedName& a, const QualifiedName& b);
  friend bool operator==(const QualifiedName& a, const QualifiedName& b);
  friend std::strong_ordering operator<=>(const QualifiedName& a, std::string_view b);
  friend bool operator==(const QualifiedName& a, std::string_view b);
  friend bool operator==(const QualifiedName& a, const std::string& b) {
    return a == std::string_view(b);
  }
  friend bool operator==(const QualifiedName& a, const char* b) { return a == std::string_view(b); }
  friend std::string operator+(std::string a, const QualifiedName& b) {
    b.for_each_part([&](std::string_view part) { a.append(part); });
    return a;
  }
  friend std::ostream& operator<<(std::ostream& out, const QualifiedName& name) {
    name.for_each_part([&](std::string_view part) { out << part; });
    return out;
  }

 private:
  SharedText owner_;
  std::string name_;
};

// The owner text for the members of a class: `owner` (the class's own owner, possibly empty),
// ".", `class_name`. Equal owner texts are one shared text for the whole process, so that
// names of the base and the head revision with the same owner compare their own names only.
SharedText member_owner(const SharedText& owner, std::string_view class_name);

// The one shared text equal to `text` (see member_owner).
SharedText shared_owner(std::string_view text);

}  // namespace velquorin
