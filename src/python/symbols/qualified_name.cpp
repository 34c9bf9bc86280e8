// Qualified names: comparison over the two parts, and the process-wide table of owner texts.
#include "python/symbols/qualified_name.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace velquorin {

namespace {

// The parts of a qualified name, or of a plain text, as at most three views.
struct Parts {
  std::string_view part[3];
  int count = 0;
};

Parts parts_of(const QualifiedName& name) {
  Parts parts;
  name.for_each_part([&](std::string_view part) { parts.part[parts.count++] = part; });
  return parts;
}

// Bytewise comparison of two texts given in parts.
std::strong_ordering compare_parts(const Parts& a, const Parts& b) {
  int i = 0, j = 0;
  std::size_t at_a = 0, at_b = 0;
  while (true) {
    while (i < a.count && at_a == a.part[i].size()) {
      ++i;
      at_a = 0;
    }
    while (j < b.count && at_b == b.part[j].size()) {
      ++j;
      at_b = 0;
    }
    if (i == a.count || j == b.count) {
      if (i == a.count && j == b.count) return std::strong_ordering::equal;
      return i == a.count ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    const std::size_t n = std::min(a.part[i].size() - at_a, b.part[j].size() - at_b);
    if (const int c = a.part[i].substr(at_a, n).compare(b.part[j].substr(at_b, n)); c != 0)
      return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    at_a += n;
    at_b += n;
  }
}

// Owner texts by content, each held by the names that share it: an entry goes with the last
// of them, so parsing file after file (a fuzzer, a long test) does not grow the table.
struct OwnerTable {
  std::mutex mutex;
  std::unordered_map<std::string_view, std::weak_ptr<const std::string>> texts;
};

OwnerTable& owner_table() {
  static OwnerTable* const table = new OwnerTable;  // never destroyed: texts may outlive statics
  return *table;
}

void forget_owner(const std::string* text) {
  {
    OwnerTable& owners = owner_table();
    std::lock_guard lock(owners.mutex);
    const auto found = owners.texts.find(*text);
    if (found != owners.texts.end() && found->first.data() == text->data()) {
      owners.texts.erase(found);
    }
  }
  delete text;
}

}  // namespace

QualifiedName::QualifiedName(std::string_view text) {
  const auto dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    name_ = std::string(text);
    return;
  }
  owner_ = shared_owner(text.substr(0, dot));
  name_ = std::string(text.substr(dot + 1));
}

std::string QualifiedName::str() const {
  std::string text;
  text.reserve(size());
  for_each_part([&](std::string_view part) { text.append(part); });
  return text;
}

std::strong_ordering operator<=>(const QualifiedName& a, const QualifiedName& b) {
  if (a.owner_.same_as(b.owner_)) return a.name_ <=> b.name_;
  return compare_parts(parts_of(a), parts_of(b));
}

bool operator==(const QualifiedName& a, const QualifiedName& b) {
  if (a.owner_.same_as(b.owner_)) return a.name_ == b.name_;
  return a.size() == b.size() && (a <=> b) == 0;
}

std::strong_ordering operator<=>(const QualifiedName& a, std::string_view b) {
  Parts other;
  other.part[other.count++] = b;
  return compare_parts(parts_of(a), other);
}

bool operator==(const QualifiedName& a, std::string_view b) {
  return a.size() == b.size() && (a <=> b) == 0;
}

SharedText member_owner(const SharedText& owner, std::string_view class_name) {
  if (owner.empty()) return shared_owner(class_name);
  std::string text;
  text.reserve(owner.size() + 1 + class_name.size());
  text.append(owner.view()).append(".").append(class_name);
  return shared_owner(text);
}

SharedText shared_owner(std::string_view text) {
  if (text.empty()) return SharedText();
  OwnerTable& owners = owner_table();
  std::lock_guard lock(owners.mutex);
  if (const auto found = owners.texts.find(text); found != owners.texts.end()) {
    if (auto shared = found->second.lock()) return SharedText(std::move(shared));
    owners.texts.erase(found);  // its last holder is just going
  }
  std::shared_ptr<const std::string> shared(new std::string(text), forget_owner);
  owners.texts.emplace(*shared, shared);
  return SharedText(std::move(shared));
}

}  // namespace velquorin
