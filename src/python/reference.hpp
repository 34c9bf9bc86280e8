// Import bindings and call sites of one file version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_text.hpp"

namespace velquorin {

// The first four kinds are import bindings and call sites. The others are facts that only
// project resolution reads; they never have a `target_module`, so name matching passes over them:
// - star_import: "from M import *"; `receiver` is the resolved module M.
// - assignment: `name` ("x" or "self.x") bound at `line`; `receiver` the value when it is a name
//   or attribute ("a.b") or a call of one ("a.b()"), `target_name` the annotation text.
// - returned: a return or yield of the value `receiver`, written as for an assignment.
// - decorator: `name` is a decorator's name or callee text; `line` that of the definition;
//   `target_name` is "autouse" when the decorator is called with autouse=True.
// - attribute_read, attribute_write, attribute_delete: `obj.name` read, assigned or deleted
//   outside a call of it; `receiver` is obj written as for an assignment's value, when it is one.
// - special_use: an operator, statement or builtin that runs the special method `name` of the
//   value `receiver` (a subscript runs __getitem__, `len(x)` __len__, `for _ in x` __iter__).
// - entered: "with EXPR as name"; `receiver` the value of EXPR, written as for an assignment
//   (absent when it is of another shape).
// - iterated: "for name in EXPR" (a loop or a comprehension); `receiver` the value of EXPR.
enum class ReferenceKind {
  import,
  from_import,
  call,
  attribute_call,
  star_import,
  assignment,
  returned,
  decorator,
  attribute_read,
  attribute_write,
  attribute_delete,
  special_use,
  entered,
  iterated
};

// Texts that an import or the file gives to many references (the path, a module, an imported
// name, an alias) are shared by them, never copied per reference.
struct Reference {
  SharedText path;
  std::string name;
  // Imports: the module. Attribute calls: the receiver when an import bound it, or when it is
  // one identifier (or self, cls, super() or self.name), or "callee()" when it is a call of a
  // name or attribute; absent for any other receiver, whose text can span a chain of calls.
  std::optional<SharedText> receiver;
  std::optional<SharedText> target_name;
  // Imports and calls bound by an import: the bound module; absent for unbound calls.
  std::optional<SharedText> target_module;
  std::uint64_t line = 0;
  bool unresolved = false;
  ReferenceKind kind = ReferenceKind::call;

  bool operator==(const Reference&) const = default;
};

// The references of a set of files, in processing order. Held as shared per-file chunks, so
// a revision whose file is unchanged shares that file's references instead of copying them.
class ReferenceIndex {
 public:
  using Chunk = std::shared_ptr<const std::vector<Reference>>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Reference;
    using difference_type = std::ptrdiff_t;
    using pointer = const Reference*;
    using reference = const Reference&;

    const_iterator() = default;
    const Reference& operator*() const { return (*(*chunks_)[chunk_])[item_]; }
    const Reference* operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++item_ == (*chunks_)[chunk_]->size()) {
        item_ = 0;
        ++chunk_;
        skip_empty();
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& other) const {
      return chunk_ == other.chunk_ && item_ == other.item_;
    }

   private:
    friend class ReferenceIndex;
    const_iterator(const std::vector<Chunk>* chunks, std::size_t chunk)
        : chunks_(chunks), chunk_(chunk) {
      skip_empty();
    }
    void skip_empty() {
      while (chunk_ < chunks_->size() && (*chunks_)[chunk_]->empty())
        ++chunk_;
    }
    const std::vector<Chunk>* chunks_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t item_ = 0;
  };

  ReferenceIndex() = default;
  ReferenceIndex(std::vector<Reference> references) { append(std::move(references)); }
  ReferenceIndex(std::initializer_list<Reference> references)
      : ReferenceIndex(std::vector<Reference>(references)) {}

  // Appends a chunk shared with whoever else holds it.
  void append(Chunk chunk);
  void append(std::vector<Reference> references);
  void push_back(Reference reference);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const { return const_iterator(&chunks_, 0); }
  const_iterator end() const { return const_iterator(&chunks_, chunks_.size()); }

 private:
  std::vector<Chunk> chunks_;
  std::shared_ptr<std::vector<Reference>> tail_;  // a chunk only this index appends to
  std::size_t size_ = 0;
};

}  // namespace velquorin
