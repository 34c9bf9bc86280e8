// Review signals: which facts of a change deserve attention, and the ranking by weight.
#pragma once

#include <string>
#include <vector>

#include "analysis/diff/symbol_change.hpp"

namespace velquorin {

// Sets `signals` on every change, then ranks the list with rank_changes.
void assign_signals(std::vector<SymbolChange>& changes,
                    const std::vector<std::string>& untested_changed_files);

// Stable sort: review weight descending, then path order, then qualified name bytewise.
void rank_changes(std::vector<SymbolChange>& changes);

int review_weight(const SymbolChange& change);

// At least one signal other than "path changed only".
bool is_high_signal(const SymbolChange& change);

}  // namespace velquorin
