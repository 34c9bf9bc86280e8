// The getter, setter and deleter of every property of a revision, found from the decorators of
// its methods, so that reading, assigning or deleting an attribute reaches the code that runs.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/project/project_index.hpp"

namespace velquorin {

struct PropertyAccessors {
  const PythonSymbol* getter = nullptr;
  const PythonSymbol* setter = nullptr;
  const PythonSymbol* deleter = nullptr;

  // The accessor that a use of `kind` (an attribute read, write or delete) runs, or null.
  const PythonSymbol* for_use(ReferenceKind kind) const;
};

class PropertyIndex {
 public:
  // Indexes the properties of every class in `index`.
  explicit PropertyIndex(const ProjectIndex& index);

  // The property that `definition` (any of its accessors) belongs to, or null for a method that
  // is no property.
  const PropertyAccessors* of(const PythonSymbol* definition) const;
  // Every property named `name` in the revision.
  const std::vector<const PropertyAccessors*>& named(std::string_view name) const;

 private:
  std::vector<PropertyAccessors> properties_;
  std::unordered_map<const PythonSymbol*, std::size_t> by_definition_;
  std::unordered_map<std::string_view, std::vector<const PropertyAccessors*>> by_name_;
};

}  // namespace velquorin
