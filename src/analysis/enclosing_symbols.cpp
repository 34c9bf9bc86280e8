// Segment tree over line positions: a symbol is stored in the O(log n) nodes that tile its
// span, each node keeping its best symbol and its best symbol with another simple name, so a
// query that excludes one name still finds the best remaining symbol of every node it visits.
#include "analysis/enclosing_symbols.hpp"

#include <algorithm>

#include "analysis/diff/diff_symbols.hpp"

namespace velquorin {

EnclosingSymbols::EnclosingSymbols(std::vector<const PythonSymbol*> symbols)
    : symbols_(std::move(symbols)) {
  names_.reserve(symbols_.size());
  lines_.reserve(symbols_.size() * 2);
  for (const PythonSymbol* symbol : symbols_) {
    names_.push_back(simple_name(symbol->qualified_name));
    if (symbol->start_line > symbol->end_line) continue;  // encloses no line
    lines_.push_back(symbol->start_line);
    lines_.push_back(symbol->end_line);
  }
  std::sort(lines_.begin(), lines_.end());
  lines_.erase(std::unique(lines_.begin(), lines_.end()), lines_.end());
  if (lines_.empty()) return;
  positions_ = 2 * lines_.size() - 1;
  tree_.resize(4 * positions_);
  for (std::uint32_t i = 0; i < symbols_.size(); ++i) {
    const PythonSymbol& symbol = *symbols_[i];
    if (symbol.start_line > symbol.end_line) continue;
    const auto position = [&](std::uint64_t line) {
      return 2 * static_cast<std::size_t>(std::lower_bound(lines_.begin(), lines_.end(), line) -
                                          lines_.begin());
    };
    insert(i, 1, 0, positions_ - 1, position(symbol.start_line), position(symbol.end_line));
  }
}

// Smaller span first, then earlier in snapshot order.
bool EnclosingSymbols::better(std::uint32_t a, std::uint32_t b) const {
  const PythonSymbol& x = *symbols_[a];
  const PythonSymbol& y = *symbols_[b];
  const std::uint64_t span_x = x.end_line - x.start_line;
  const std::uint64_t span_y = y.end_line - y.start_line;
  return span_x != span_y ? span_x < span_y : a < b;
}

void EnclosingSymbols::merge(Slot& slot, std::uint32_t symbol) const {
  if (slot.best == kNone) {
    slot.best = symbol;
  } else if (better(symbol, slot.best)) {
    // The old best is better than everything else stored, so it is the best with another
    // name, unless it shares the new one's name: then `other` stays as it was.
    if (names_[symbol] != names_[slot.best]) slot.other = slot.best;
    slot.best = symbol;
  } else if (names_[symbol] != names_[slot.best] &&
             (slot.other == kNone || better(symbol, slot.other))) {
    slot.other = symbol;
  }
}

void EnclosingSymbols::insert(std::uint32_t symbol, std::size_t node, std::size_t low,
                              std::size_t high, std::size_t from, std::size_t to) {
  if (from <= low && high <= to) {
    merge(tree_[node], symbol);
    return;
  }
  const std::size_t middle = low + (high - low) / 2;
  if (from <= middle) insert(symbol, 2 * node, low, middle, from, to);
  if (to > middle) insert(symbol, 2 * node + 1, middle + 1, high, from, to);
}

const PythonSymbol* EnclosingSymbols::find(std::uint64_t line, std::string_view name) const {
  if (lines_.empty() || line < lines_.front() || line > lines_.back()) return nullptr;
  const auto at = std::upper_bound(lines_.begin(), lines_.end(), line) - lines_.begin() - 1;
  std::size_t position = 2 * static_cast<std::size_t>(at);
  if (lines_[static_cast<std::size_t>(at)] != line) position += 1;

  std::uint32_t found = kNone;
  std::size_t node = 1;
  std::size_t low = 0;
  std::size_t high = positions_ - 1;
  while (true) {
    const Slot& slot = tree_[node];
    const std::uint32_t candidate =
        slot.best != kNone && names_[slot.best] != name ? slot.best : slot.other;
    if (candidate != kNone && names_[candidate] != name &&
        (found == kNone || better(candidate, found)))
      found = candidate;
    if (low == high) break;
    const std::size_t middle = low + (high - low) / 2;
    if (position <= middle) {
      node = 2 * node;
      high = middle;
    } else {
      node = 2 * node + 1;
      low = middle + 1;
    }
  }
  return found == kNone ? nullptr : symbols_[found];
}

}  // namespace velquorin
