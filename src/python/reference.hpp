// Import bindings and call sites of one file version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquorin {

enum class ReferenceKind { import, from_import, call, attribute_call };

struct Reference {
  std::string path;
  std::string name;
  std::optional<std::string> receiver;
  std::optional<std::string> target_name;
  std::optional<std::string> target_module;
  std::uint64_t line = 0;
  bool unresolved = false;
  ReferenceKind kind = ReferenceKind::call;

  bool operator==(const Reference&) const = default;
};

// The references of a set of files, in processing order.
using ReferenceIndex = std::vector<Reference>;

}  // namespace velquorin
