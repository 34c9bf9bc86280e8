// One changed symbol between base and head, and the records that describe how it changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_text.hpp"
#include "python/reference.hpp"
#include "python/symbols/symbol.hpp"

namespace velquorin {

enum class ChangeKind { added, deleted, path_changed, body_changed, signature_changed };
const char* change_kind_name(ChangeKind kind);

enum class Visibility { private_, internal, public_ };
const char* visibility_name(Visibility visibility);

struct SymbolKey {
  std::string path;
  std::string qualified_name;
};

struct ComplexityDelta {
  ComplexityMetrics before;
  ComplexityMetrics after;
  // after - before in counter order: lines, branches, loops, bool_ops, exceptions, match,
  // with, nesting.
  std::array<std::int64_t, 8> delta{};
};

struct SignatureDiff {
  std::vector<std::string> added_parameters;
  std::vector<std::string> removed_parameters;
  std::vector<std::string> kind_changed_parameters;
  std::vector<std::string> default_changed_parameters;
  std::vector<std::string> annotation_changed_parameters;
  bool reordered = false;
  bool return_annotation_changed = false;
  bool async_changed = false;

  bool has_structural_change() const;
  bool has_annotation_change() const;
  bool empty() const { return !has_structural_change() && !has_annotation_change(); }
  bool operator==(const SignatureDiff&) const = default;
};

// One reference that resolves to a changed symbol. The path is the reference's own shared
// text, and the caller's qualified name is shared by every hit of that caller.
struct ReferenceHit {
  SharedText path;
  std::optional<SharedText> caller;
  std::uint64_t line = 0;
  bool in_changed_file = false;
  ReferenceKind reference_kind = ReferenceKind::call;

  bool operator==(const ReferenceHit&) const = default;
};

struct ReferenceImpact {
  std::vector<ReferenceHit> hits;
  std::uint64_t reference_count = 0;
  std::vector<std::string> unchanged_referencing_files;  // path order
};

// A test or a first caller that chained tests name, in the table that every change of one run
// shares.
struct ChainedTestName {
  std::string path;
  std::string qualified_name;
  std::uint64_t line = 0;
  bool in_changed_file = false;
};

// A test that reaches a changed symbol through a chain of calls, fixtures or set-up methods,
// as positions in the shared table of names.
struct ChainedTest {
  std::uint32_t test = 0;
  // The first caller of the changed symbol on the chain: the test itself for a fixture step.
  std::uint32_t via = 0;
};

// The tests of one change in transitive test reach.
struct ChainedTests {
  std::uint64_t direct = 0;  // distinct tests among the direct test references
  std::shared_ptr<const std::vector<ChainedTestName>> names;  // the table the entries point into
  std::vector<ChainedTest> transitive;  // the others reached, in path and line order

  const ChainedTestName& test(const ChainedTest& entry) const { return (*names)[entry.test]; }
  const ChainedTestName& via(const ChainedTest& entry) const { return (*names)[entry.via]; }
};

enum class ReviewSignal {
  public_symbol_added,
  public_symbol_deleted,
  public_signature_changed,
  type_annotations_changed,
  signature_changed_with_unchanged_callers,
  complexity_increased,
  implementation_changed_without_test_movement,
  path_changed_only,
};
const char* review_signal_name(ReviewSignal signal);
int review_signal_weight(ReviewSignal signal);

struct SymbolChange {
  std::optional<ComplexityDelta> complexity;
  std::string path;
  QualifiedName qualified_name;
  std::vector<ChangeKind> kinds;
  ReferenceImpact before_impact;
  ReferenceImpact after_impact;
  ReferenceImpact test_impact;
  std::int64_t reference_delta = 0;
  std::optional<ChainedTests> chained_tests;  // transitive test reach only
  std::vector<ReviewSignal> signals;
  std::optional<PythonSymbol> before;
  std::optional<PythonSymbol> after;
  std::optional<SignatureDiff> signature_diff;
  SymbolKind symbol_kind = SymbolKind::function;
  Visibility visibility = Visibility::public_;

  bool has_kind(ChangeKind kind) const;
  bool has_signal(ReviewSignal signal) const;
};

}  // namespace velquorin
