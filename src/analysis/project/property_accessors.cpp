// Groups the definitions of each property: @property (or a cached property) makes the getter,
// @NAME.setter, @NAME.deleter and @NAME.getter the other accessors of the same class's NAME.
#include "analysis/project/property_accessors.hpp"

#include <map>
#include <string>

namespace velquorin {

namespace {

enum class Role { none, getter, setter, deleter };

// Looks up the decorators recorded for the method's def line, and the first decorator that gives a
// role decides it. A method `value` decorated `value.deleter` is a deleter, while `property` or
// any cached_property spelling makes a getter.
Role role_of(const ProjectFile& file, const PythonSymbol& method) {
  const auto it = file.decorators.find(method.start_line);
  if (it == file.decorators.end()) return Role::none;
  const std::string_view name = method.qualified_name.name();
  for (std::string_view decorator : it->second) {
    if (decorator == "property" || decorator == "cached_property" ||
        decorator.ends_with(".cached_property"))
      return Role::getter;
    // Only a decorator of the form "NAME.something" is taken. For name `x`, "x.setter" passes with
    // accessor "setter", while "xy.setter" fails the dot check and a bare "x." is too short.
    if (decorator.size() <= name.size() + 1 || !decorator.starts_with(name) ||
        decorator[name.size()] != '.')
      continue;
    const std::string_view accessor = decorator.substr(name.size() + 1);
    if (accessor == "getter") return Role::getter;
    if (accessor == "setter") return Role::setter;
    if (accessor == "deleter") return Role::deleter;
  }
  return Role::none;
}

}  // namespace

const PythonSymbol* PropertyAccessors::for_use(ReferenceKind kind) const {
  switch (kind) {
    case ReferenceKind::attribute_read:
      return getter;
    case ReferenceKind::attribute_write:
      return setter;
    case ReferenceKind::attribute_delete:
      return deleter;
    // Any use other than an attribute read, write or delete runs no accessor.
    default:
      return nullptr;
  }
}

PropertyIndex::PropertyIndex(const ProjectIndex& index) {
  // The definitions of one property share their file and qualified name.
  std::vector<std::pair<const PythonSymbol*, Role>> accessors;
  // Holds, for each entry of `accessors`, the index into properties_ of the property it belongs
  // to.
  std::vector<std::size_t> property_of;
  for (const auto& file : index.files()) {
    std::map<std::string, std::size_t> in_file;
    for (const PythonSymbol* symbol : file->symbols) {
      if (symbol->kind != SymbolKind::method) continue;
      const Role role = role_of(*file, *symbol);
      if (role == Role::none) continue;
      // Keys are per file, so each class's property gets its own entry. The 0 is replaced by the
      // new index when the name is first seen.
      const auto [it, inserted] = in_file.try_emplace(symbol->qualified_name.str(), 0);
      if (inserted) {
        it->second = properties_.size();
        properties_.emplace_back();
      }
      PropertyAccessors& property = properties_[it->second];
      (role == Role::getter   ? property.getter
       : role == Role::setter ? property.setter
                              : property.deleter) = symbol;
      accessors.emplace_back(symbol, role);
      property_of.push_back(it->second);
    }
  }
  // Pointers into properties_ are taken once it no longer grows.
  for (std::size_t i = 0; i < accessors.size(); ++i) {
    const PythonSymbol* symbol = accessors[i].first;
    by_definition_.emplace(symbol, property_of[i]);
    // A property enters by_name_ through its getter, or through every accessor when it has no
    // getter. The back() check skips only a repeat that is already the list's last entry.
    if (accessors[i].second == Role::getter || properties_[property_of[i]].getter == nullptr) {
      auto& list = by_name_[symbol->qualified_name.name()];
      const PropertyAccessors* property = &properties_[property_of[i]];
      if (list.empty() || list.back() != property) list.push_back(property);
    }
  }
}

const PropertyAccessors* PropertyIndex::of(const PythonSymbol* definition) const {
  const auto it = by_definition_.find(definition);
  // Points into properties_, which no longer changes after construction.
  return it == by_definition_.end() ? nullptr : &properties_[it->second];
}

const std::vector<const PropertyAccessors*>& PropertyIndex::named(std::string_view name) const {
  // A static empty list lets a miss still return a reference.
  static const std::vector<const PropertyAccessors*> kNone;
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? kNone : it->second;
}

}  // namespace velquorin
