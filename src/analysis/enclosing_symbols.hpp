// The enclosing symbol of a reference, answered from an index of one file's symbols instead
// of a scan over them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "python/symbols/symbol.hpp"

namespace velquorin {

// The symbols of one file, indexed by the lines they span. Holds pointers into the symbols,
// which must outlive it.
class EnclosingSymbols {
 public:
  // `symbols` are one file's symbols in snapshot order.
  explicit EnclosingSymbols(std::vector<const PythonSymbol*> symbols);

  // The innermost symbol whose lines include `line` and whose simple name is not `name`, the
  // earliest in snapshot order between equal spans; null when there is none. The same choice
  // as folding every symbol of the file with fold_enclosing, in logarithmic time.
  const PythonSymbol* find(std::uint64_t line, std::string_view name) const;

 private:
  // A symbol by its position in `symbols_`; kNone for no symbol.
  static constexpr std::uint32_t kNone = 0xffffffffu;
  // The best symbol stored in a node, and the best one among those with another simple name.
  struct Slot {
    std::uint32_t best = kNone;
    std::uint32_t other = kNone;
  };

  bool better(std::uint32_t a, std::uint32_t b) const;
  void insert(std::uint32_t symbol, std::size_t node, std::size_t low, std::size_t high,
              std::size_t from, std::size_t to);
  void merge(Slot& slot, std::uint32_t symbol) const;

  std::vector<const PythonSymbol*> symbols_;
  std::vector<std::string_view> names_;  // simple name of each symbol
  std::vector<std::uint64_t> lines_;     // distinct start and end lines, ascending
  // A segment tree over the positions 0 .. 2 * lines_.size() - 2: position 2i is the line
  // lines_[i], position 2i + 1 the lines strictly between lines_[i] and lines_[i + 1]. Each
  // symbol sits in the nodes that cover its positions exactly.
  std::vector<Slot> tree_;
  std::size_t positions_ = 0;
};

}  // namespace velquorin
