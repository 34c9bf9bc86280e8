// Structured difference of two function signatures, parameter by parameter.
#include <algorithm>
#include <map>
#include <string_view>

#include "analysis/diff/diff_symbols.hpp"

namespace velquorin {

namespace {

// Parameters by name; a repeated name keeps its last parameter.
using ParameterIndex = std::map<std::string_view, const Parameter*>;

ParameterIndex index_parameters(const Signature& signature) {
  ParameterIndex index;
  for (const Parameter& parameter : signature.parameters) {
    index.insert_or_assign(parameter.name, &parameter);
  }
  return index;
}

// Names of `parameters` that are indexed in `other`, in source order, repeats kept.
std::vector<std::string_view> common_sequence(const Signature& signature,
                                              const ParameterIndex& other) {
  std::vector<std::string_view> names;
  for (const Parameter& parameter : signature.parameters) {
    if (other.count(parameter.name) != 0) names.push_back(parameter.name);
  }
  return names;
}

}  // namespace

SignatureDiff compare_signatures(const Signature& before, const Signature& after) {
  SignatureDiff diff;
  const ParameterIndex old_index = index_parameters(before);
  const ParameterIndex new_index = index_parameters(after);

  // Both maps iterate in ascending name order, so every list comes out sorted.
  for (const auto& [name, parameter] : new_index) {
    if (old_index.count(name) == 0) diff.added_parameters.emplace_back(name);
  }
  for (const auto& [name, old_parameter] : old_index) {
    auto found = new_index.find(name);
    if (found == new_index.end()) {
      diff.removed_parameters.emplace_back(name);
      continue;
    }
    const Parameter& new_parameter = *found->second;
    if (old_parameter->kind != new_parameter.kind) {
      diff.kind_changed_parameters.emplace_back(name);
    }
    if (old_parameter->default_value != new_parameter.default_value) {
      diff.default_changed_parameters.emplace_back(name);
    }
    if (old_parameter->annotation != new_parameter.annotation) {
      diff.annotation_changed_parameters.emplace_back(name);
    }
  }

  diff.reordered = common_sequence(before, new_index) != common_sequence(after, old_index);
  diff.return_annotation_changed = before.return_annotation != after.return_annotation;
  diff.async_changed = before.is_async != after.is_async;
  return diff;
}

}  // namespace velquorin
