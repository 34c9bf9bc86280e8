// Rules that decide whether one reference reaches a changed symbol and which symbol encloses
// it; shared by the reference-by-reference matcher and the indexed search.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/diff/symbol_change.hpp"
#include "analysis/impact.hpp"
#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

// What every reference is compared with, computed once per change.
struct ImpactTarget {
  const PythonSymbol* symbol = nullptr;  // the head symbol when present, else the base one
  std::string module;                    // module_name of the symbol's path (below its root)
  std::string_view top_level;            // top_level_name of its qualified name
  std::string_view simple;               // simple_name of its qualified name
  bool is_method = false;
};

// The target of `change`; absent only for a change that holds no symbol at all.
std::optional<ImpactTarget> make_target(const SymbolChange& change,
                                        const SourceRoots& source_roots = {});

// Call names too common to match an unbound call to a function or class by name alone.
bool is_common_name(std::string_view name);

// Folds the next symbol of the snapshot (in snapshot order) into the choice of the symbol that
// encloses `reference`: the innermost one wins, the earlier one between equal spans, and a
// symbol never encloses a reference to its own simple name.
void fold_enclosing(const PythonSymbol*& candidate, const PythonSymbol& symbol,
                    const Reference& reference);

enum class NameMatch {
  no,
  yes,
  // A self/cls call to a method: it reaches the target only from a method of the same class.
  if_caller_in_same_class,
};

// Everything about `reference` reaching `target` that does not depend on its caller.
// `same_file` says the reference's file is already known to be path-equal to the target's, so
// that a long path is not compared again for every reference of the file.
NameMatch match_names(const ImpactTarget& target, const Reference& reference,
                      const ModuleIndex& index, bool same_file = false);

// True when `caller` (a qualified name) is a method of the target method's class.
bool caller_in_same_class(const ImpactTarget& target, const PythonSymbol* caller);

// The hit of a reference that reaches the target, with the qualified name of its enclosing
// symbol (or none).
ReferenceHit make_hit(const Reference& reference, std::optional<SharedText> caller,
                      bool in_changed_file);

// Count and unchanged referencing files (distinct, path order) of hits in reference order.
ReferenceImpact impact_from_hits(std::vector<ReferenceHit> hits);

}  // namespace velquorin
