// Matches the symbols of the base and head revisions by key and classifies what changed.
#include "analysis/diff/diff_symbols.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include "core/paths.hpp"

namespace velquorin {

namespace {

// One symbol under its key. `path_rank` is the key path's position in the sorted table of all
// key paths, so sorting and merging compare integers instead of path components.
struct IndexEntry {
  std::size_t path_rank = 0;
  std::string_view path;
  const QualifiedName* qualified_name = nullptr;
  const PythonSymbol* symbol = nullptr;
};

int compare_keys(const IndexEntry& a, const IndexEntry& b) {
  if (a.path_rank != b.path_rank) return a.path_rank < b.path_rank ? -1 : 1;
  const auto c = *a.qualified_name <=> *b.qualified_name;
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

using RenameMap = std::map<std::string_view, std::string_view, PathLess>;

// Old path to new path for every rename; a later entry for the same old path wins.
RenameMap build_rename_map(const std::vector<FileChange>& file_changes) {
  RenameMap renames;
  for (const FileChange& change : file_changes) {
    if (change.old_path) renames.insert_or_assign(*change.old_path, change.path);
  }
  return renames;
}

// Key paths of one revision's symbols, in list order. Symbols of one file sit together in a
// snapshot, so the rename map is consulted once per run of equal paths.
std::vector<std::string_view> key_paths(const std::vector<PythonSymbol>& symbols,
                                        const RenameMap& renames) {
  std::vector<std::string_view> paths;
  paths.reserve(symbols.size());
  std::string_view last_path, last_key;
  bool have_last = false;
  for (const PythonSymbol& symbol : symbols) {
    if (!have_last || symbol.path != last_path) {
      last_path = symbol.path;
      auto found = renames.find(last_path);
      last_key = found != renames.end() ? found->second : last_path;
      have_last = true;
    }
    paths.push_back(last_key);
  }
  return paths;
}

// Distinct key paths of both revisions in path order (paths equal by components once).
std::vector<std::string_view> path_table(const std::vector<std::string_view>& old_paths,
                                         const std::vector<std::string_view>& new_paths) {
  std::vector<std::string_view> table;
  for (const auto* paths : {&old_paths, &new_paths}) {
    for (std::string_view path : *paths) {
      if (table.empty() || table.back() != path) table.push_back(path);
    }
  }
  std::sort(table.begin(), table.end(), PathLess{});
  table.erase(std::unique(table.begin(), table.end(),
                          [](std::string_view a, std::string_view b) { return paths_equal(a, b); }),
              table.end());
  return table;
}

// Sorted by key with one entry per key: the symbol that comes last in `symbols`.
std::vector<IndexEntry> build_index(const std::vector<PythonSymbol>& symbols,
                                    const std::vector<std::string_view>& paths,
                                    const std::vector<std::string_view>& table) {
  std::vector<IndexEntry> entries;
  entries.reserve(symbols.size());
  std::size_t rank = 0;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (i == 0 || paths[i] != paths[i - 1]) {
      rank = static_cast<std::size_t>(
          std::lower_bound(table.begin(), table.end(), paths[i], PathLess{}) - table.begin());
    }
    entries.push_back({rank, paths[i], &symbols[i].qualified_name, &symbols[i]});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return compare_keys(a, b) < 0; });
  // Equal keys sit together in list order; keep the last of each run.
  std::vector<IndexEntry> unique;
  unique.reserve(entries.size());
  for (const IndexEntry& entry : entries) {
    if (!unique.empty() && compare_keys(unique.back(), entry) == 0) {
      unique.back() = entry;
    } else {
      unique.push_back(entry);
    }
  }
  return unique;
}

std::optional<ComplexityDelta> complexity_delta(const ComplexityMetrics& before,
                                                const ComplexityMetrics& after) {
  if (before == after) return std::nullopt;
  auto counters = [](const ComplexityMetrics& m) {
    return std::array<std::uint64_t, 8>{m.lines,      m.branches, m.loops, m.bool_ops,
                                        m.exceptions, m.match,    m.with,  m.nesting};
  };
  const auto old_counts = counters(before);
  const auto new_counts = counters(after);
  ComplexityDelta delta{before, after, {}};
  for (std::size_t i = 0; i < delta.delta.size(); ++i) {
    delta.delta[i] =
        static_cast<std::int64_t>(new_counts[i]) - static_cast<std::int64_t>(old_counts[i]);
  }
  return delta;
}

SymbolChange make_change(const IndexEntry& key, std::vector<ChangeKind> kinds,
                         const PythonSymbol* before, const PythonSymbol* after) {
  SymbolChange change;
  change.path = std::string(key.path);
  change.qualified_name = *key.qualified_name;
  change.kinds = std::move(kinds);
  if (before != nullptr) change.before = *before;
  if (after != nullptr) change.after = *after;
  const PythonSymbol& subject = after != nullptr ? *after : *before;
  change.symbol_kind = subject.kind;
  change.visibility = classify_visibility(subject);
  return change;
}

// The record for a key present in both revisions, or nothing when the pair is unchanged.
std::optional<SymbolChange> compare_pair(const IndexEntry& key, const PythonSymbol& before,
                                         const PythonSymbol& after) {
  std::vector<ChangeKind> kinds;
  if (!paths_equal(before.path, key.path) || !paths_equal(before.path, after.path)) {
    kinds.push_back(ChangeKind::path_changed);
  }
  if (before.body_hash != after.body_hash) kinds.push_back(ChangeKind::body_changed);

  std::optional<SignatureDiff> signature_diff;
  if (before.signature && after.signature) {
    // Equal signatures give an empty diff; skip building the parameter indexes for them.
    if (*before.signature != *after.signature) {
      SignatureDiff diff = compare_signatures(*before.signature, *after.signature);
      if (!diff.empty()) signature_diff = std::move(diff);
    }
    if (signature_diff) kinds.push_back(ChangeKind::signature_changed);
  } else if (before.signature_text != after.signature_text) {
    kinds.push_back(ChangeKind::signature_changed);
  }
  if (kinds.empty()) return std::nullopt;

  SymbolChange change = make_change(key, std::move(kinds), &before, &after);
  change.complexity = complexity_delta(before.metrics, after.metrics);
  change.signature_diff = std::move(signature_diff);
  return change;
}

}  // namespace

std::vector<SymbolChange> diff_symbols(const std::vector<PythonSymbol>& before,
                                       const std::vector<PythonSymbol>& after,
                                       const std::vector<FileChange>& file_changes) {
  const RenameMap renames = build_rename_map(file_changes);
  const std::vector<std::string_view> old_paths = key_paths(before, renames);
  const std::vector<std::string_view> new_paths = key_paths(after, RenameMap{});
  const std::vector<std::string_view> table = path_table(old_paths, new_paths);
  const std::vector<IndexEntry> old_index = build_index(before, old_paths, table);
  const std::vector<IndexEntry> new_index = build_index(after, new_paths, table);

  // Both indexes are sorted by key, so one merge walk visits the key union in order.
  std::vector<SymbolChange> changes;
  auto old_it = old_index.begin();
  auto new_it = new_index.begin();
  while (old_it != old_index.end() || new_it != new_index.end()) {
    int order;
    if (old_it == old_index.end()) {
      order = 1;
    } else if (new_it == new_index.end()) {
      order = -1;
    } else {
      order = compare_keys(*old_it, *new_it);
    }
    if (order < 0) {
      changes.push_back(make_change(*old_it, {ChangeKind::deleted}, old_it->symbol, nullptr));
      ++old_it;
    } else if (order > 0) {
      changes.push_back(make_change(*new_it, {ChangeKind::added}, nullptr, new_it->symbol));
      ++new_it;
    } else {
      if (auto change = compare_pair(*new_it, *old_it->symbol, *new_it->symbol)) {
        changes.push_back(std::move(*change));
      }
      ++old_it;
      ++new_it;
    }
  }
  return changes;
}

}  // namespace velquorin
