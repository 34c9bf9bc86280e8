// Complexity movement of an item, and the single-side counters of added and deleted symbols.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/items/change_fixtures.hpp"
#include "report/report_item.hpp"

namespace velquorin {
namespace {

using testing::change_of;
using testing::delta_of;
using testing::symbol_with;

// One expected metric row of a summary. An empty `before` is how the single-side summaries of
// added and deleted symbols show up.
struct Entry {
  std::string name;
  std::optional<std::uint64_t> before;
  std::optional<std::uint64_t> after;
};

// Sizes are checked with ASSERT first so the loop never indexes past `summary.metrics`. Rows are
// then compared by position, which makes the metric order part of what is checked.
void expect_metrics(const ComplexitySummary& summary, const std::vector<Entry>& expected) {
  ASSERT_EQ(summary.metrics.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(summary.metrics[i].name, expected[i].name);
    EXPECT_EQ(summary.metrics[i].before, expected[i].before);
    EXPECT_EQ(summary.metrics[i].after, expected[i].after);
  }
}

// Lines never count. In the first case lines jump from 5 to 40, but every other counter moves by
// at most one, so no summary is made. Counters that move by two or more are listed, and the status
// follows their direction: "changed, in metric order" has branches going from 6 to 3 and loops
// from 0 to 2, which gives "changed".
TEST(SummarizeComplexity, MovementOfTwoOrMore) {
  // Counter order in ComplexityMetrics: lines, branches, loops, bool_ops, exceptions, match,
  // with, nesting.
  struct Case {
    const char* name;
    ComplexityMetrics before;
    ComplexityMetrics after;
    std::optional<std::string> status;  // no value: no complexity key
    std::vector<Entry> metrics;
  };
  const Case cases[] = {
      {"moves by exactly one are not listed",
       {5, 3, 1, 0, 0, 0, 0, 1},
       {40, 4, 1, 1, 0, 1, 0, 2},
       std::nullopt,
       {}},
      {"increased",
       {5, 3, 1, 0, 0, 0, 0, 1},
       {5, 5, 1, 0, 0, 0, 0, 2},
       "increased",
       {{"branches", 3, 5}}},
      {"decreased",
       {5, 4, 3, 0, 2, 0, 0, 1},
       {5, 4, 0, 0, 0, 0, 0, 1},
       "decreased",
       {{"loops", 3, 0}, {"exceptions", 2, 0}}},
      {"changed, in metric order",
       {5, 6, 0, 0, 0, 0, 0, 0},
       {5, 3, 2, 0, 0, 0, 0, 0},
       "changed",
       {{"branches", 6, 3}, {"loops", 0, 2}}},
      {"every metric",
       {0, 0, 0, 0, 0, 0, 0, 0},
       {0, 2, 2, 2, 2, 2, 2, 2},
       "increased",
       {{"branches", 0, 2},
        {"loops", 0, 2},
        {"bool_ops", 0, 2},
        {"exceptions", 0, 2},
        {"match", 0, 2},
        {"with", 0, 2},
        {"nesting", 0, 2}}},
  };
  // Each case sets only a complexity delta on a body change, with no before or after symbol, so
  // the summary can only come from the delta.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolChange change = change_of({ChangeKind::body_changed});
    change.complexity = delta_of(c.before, c.after);
    const std::optional<ComplexitySummary> summary = summarize_complexity(change);
    // No expected status means `summarize_complexity` must return no value.
    if (!c.status) {
      EXPECT_FALSE(summary.has_value());
      continue;
    }
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->status, *c.status);
    expect_metrics(*summary, c.metrics);
  }
}

// With neither a delta nor a before or after symbol there is nothing to summarize, whatever the
// change kind.
TEST(SummarizeComplexity, NoDeltaAndNoSingleSideGivesNothing) {
  EXPECT_FALSE(summarize_complexity(change_of({ChangeKind::body_changed})).has_value());
  EXPECT_FALSE(summarize_complexity(change_of({ChangeKind::path_changed})).has_value());
}

// An added symbol is summarized from its `after` symbol, with every nonzero counter except lines
// and with no `before` values. From {12, 0, 1, 0, 0, 0, 3, 1} only loops 1, with 3 and nesting 1
// remain.
TEST(SummarizeComplexity, AddedSymbolIsNew) {
  SymbolChange added = change_of({ChangeKind::added});
  added.after = symbol_with("def f():", ComplexityMetrics{12, 0, 1, 0, 0, 0, 3, 1});
  std::optional<ComplexitySummary> summary = summarize_complexity(added);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->status, "new");
  expect_metrics(
      *summary,
      {{"loops", std::nullopt, 1}, {"with", std::nullopt, 3}, {"nesting", std::nullopt, 1}});

  // Only lines counted: the block holds the status alone.
  added.after = symbol_with("def f():", ComplexityMetrics{2, 0, 0, 0, 0, 0, 0, 0});
  summary = summarize_complexity(added);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->status, "new");
  EXPECT_TRUE(summary->metrics.empty());

  // An added change without an `after` symbol gives no summary.
  added.after.reset();
  EXPECT_FALSE(summarize_complexity(added).has_value());
}

// A deleted symbol is read from its `before` symbol, but the values are still reported under
// `after`. From {9, 2, 0, 0, 0, 0, 0, 1} only branches 2 and nesting 1 are listed.
TEST(SummarizeComplexity, DeletedSymbolKeepsValuesUnderAfter) {
  SymbolChange deleted = change_of({ChangeKind::deleted}, Visibility::public_, SymbolKind::method);
  deleted.before = symbol_with("def m(self):", ComplexityMetrics{9, 2, 0, 0, 0, 0, 0, 1});
  const std::optional<ComplexitySummary> summary = summarize_complexity(deleted);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->status, "deleted");
  expect_metrics(*summary, {{"branches", std::nullopt, 2}, {"nesting", std::nullopt, 1}});

  // A deleted change without a `before` symbol gives no summary.
  deleted.before.reset();
  EXPECT_FALSE(summarize_complexity(deleted).has_value());
}

TEST(SummarizeComplexity, SmallDeltaOnAddedSymbolFallsBackToSingleSide) {
  // A delta whose counters all moved by at most one gives way to the single-side summary.
  SymbolChange change = change_of({ChangeKind::added});
  // Going from all zero to {3, 1, ...} moves lines, which never counts, and branches by only one.
  // The delta therefore yields nothing, and the single-side path lists branches 1, because it
  // keeps any nonzero counter.
  change.complexity = delta_of({}, ComplexityMetrics{3, 1, 0, 0, 0, 0, 0, 0});
  change.after = symbol_with("def f():", ComplexityMetrics{3, 1, 0, 0, 0, 0, 0, 0});
  const std::optional<ComplexitySummary> summary = summarize_complexity(change);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->status, "new");
  expect_metrics(*summary, {{"branches", std::nullopt, 1}});
}

}  // namespace
}  // namespace velquorin
