// Report shaping: shown changes by detail level and limit, run-wide blocks, omitted counts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/build_report.hpp"

namespace velquorin {
namespace {

// Builds a limit that caps shown high-signal items at `count`; the first field is `all`, and false
// here means the count applies.
ItemLimit at_most(std::uint64_t count) {
  return ItemLimit{false, count};
}
// With `all` set the count is not used: the case {10, 8, kAll, normal} shows all 8 high-signal
// changes although the count is 5.
const ItemLimit kAll{true, 5};

// `high` high-signal changes followed by `total - high` low-signal ones (alternately without
// signals and moved only), named c00, c01, ... in list order.
std::vector<SymbolChange> ranked_changes(std::size_t total, std::size_t high) {
  // Each change starts default-built and gets its path, name, kinds and signals below.
  std::vector<SymbolChange> changes(total);
  for (std::size_t i = 0; i < total; ++i) {
    SymbolChange& change = changes[i];
    change.path = "pkg/mod.py";
    // Indices below 10 get a padded "c0" prefix, so the names (c00 … c09, c10) sort as text in the
    // same order as the list.
    change.qualified_name = (i < 10 ? "c0" : "c") + std::to_string(i);
    // Every change starts as body_changed; odd low-signal entries keep that kind but end up with
    // no signal at all.
    change.kinds = {ChangeKind::body_changed};
    // Example for total 10, high 8: c00–c07 are high-signal, c08 (even) becomes moved only, and
    // c09 (odd) keeps no signal.
    if (i < high) {
      change.signals = {ReviewSignal::implementation_changed_without_test_movement};
    } else if (i % 2 == 0) {
      change.kinds = {ChangeKind::path_changed};
      change.signals = {ReviewSignal::path_changed_only};
    }
  }
  return changes;
}

// Only symbol_changes is filled in; file changes, parse-error counts and test movement stay
// default, so the scope counts only symbols.
AnalysisResult result_with(std::vector<SymbolChange> changes) {
  AnalysisResult result;
  result.symbol_changes = std::move(changes);
  return result;
}

// Lists the `symbol` of each shown item, in the order the report holds them.
std::vector<std::string> shown_symbols(const AnalysisReport& report) {
  std::vector<std::string> out;
  for (const ReportItem& item : report.inspect)
    out.push_back(item.symbol);
  return out;
}

// Expected omitted block of one case: counts of changes left out, split into high and low signal,
// plus the hint text.
struct Omitted {
  std::uint64_t symbol_changes;
  std::uint64_t high_signal;
  std::uint64_t low_signal;
  std::string hint;
};

// Low-signal changes show only at full detail, and full also ignores the limit; normal and verbose
// show high-signal changes up to the limit.
TEST(BuildReport, WorkedFigures) {
  const std::string full_hint = "use --format json --detail full for full details";
  struct Case {
    std::size_t total;
    std::size_t high;
    ItemLimit limit;
    DetailLevel detail;
    std::size_t shown;
    std::optional<Omitted> omitted;
  };
  // Example: {10, 8, at_most(5), verbose} shows c00–c04 and omits 5, which are 3 high-signal
  // (c05–c07) and 2 low-signal (c08, c09); both reasons appear in the hint.
  const Case cases[] = {
      {0, 0, at_most(5), DetailLevel::normal, 0, std::nullopt},
      {3, 3, at_most(5), DetailLevel::normal, 3, std::nullopt},
      {8, 8, at_most(5), DetailLevel::normal, 5,
       Omitted{3, 3, 0, "use --limit 8 to show all high-signal items"}},
      {10, 8, at_most(5), DetailLevel::verbose, 5,
       Omitted{5, 3, 2,
               "use --limit 8 to show all high-signal items, --detail full for 2 low-signal "
               "facts"}},
      {10, 4, at_most(5), DetailLevel::normal, 4, Omitted{6, 0, 6, full_hint}},
      {10, 8, kAll, DetailLevel::normal, 8, Omitted{2, 0, 2, full_hint}},
      {6, 0, at_most(5), DetailLevel::normal, 0, Omitted{6, 0, 6, full_hint}},
      {10, 8, at_most(5), DetailLevel::full, 10, std::nullopt},
      {10, 8, at_most(1), DetailLevel::full, 10, std::nullopt},
      {8, 8, at_most(1), DetailLevel::normal, 1,
       Omitted{7, 7, 0, "use --limit 8 to show all high-signal items"}},
      {4, 4, kAll, DetailLevel::verbose, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    // Labels each failure with its case, because the table loop would otherwise report it without
    // saying which row failed.
    SCOPED_TRACE(testing::Message() << "total " << c.total << ", high " << c.high << ", limit "
                                    << (c.limit.all ? "all" : std::to_string(c.limit.count))
                                    << ", detail " << detail_level_name(c.detail));
    const std::vector<SymbolChange> changes = ranked_changes(c.total, c.high);
    // The trailing 4 is the caller preview limit (see ItemsFollowDetailAndPreviewLimit); no change
    // here has callers, so it has no effect on these figures.
    const AnalysisReport report = build_report(result_with(changes), c.detail, c.limit, 4);

    EXPECT_EQ(report.schema_version, 1);
    EXPECT_EQ(report.detail, c.detail);
    EXPECT_EQ(report.scope.changed_symbols, c.total);
    // The note is present exactly when there are no symbol changes at all.
    EXPECT_EQ(report.note.has_value(), c.total == 0);

    // The shown items are the first ones of the ranked list.
    std::vector<std::string> expected;
    // Each shown item's symbol is "path::qualified_name", and the shown items must be the first
    // `shown` entries of the ranked list.
    for (std::size_t i = 0; i < c.shown; ++i) {
      expected.push_back(changes[i].path + "::" + changes[i].qualified_name);
    }
    EXPECT_EQ(shown_symbols(report), expected);

    // ASSERT rather than EXPECT, so a missing block never gets dereferenced below; rows with no
    // expected block stop here.
    ASSERT_EQ(report.omitted.has_value(), c.omitted.has_value());
    if (!c.omitted) continue;
    EXPECT_EQ(report.omitted->symbol_changes, c.omitted->symbol_changes);
    EXPECT_EQ(report.omitted->high_signal, c.omitted->high_signal);
    EXPECT_EQ(report.omitted->low_signal, c.omitted->low_signal);
    EXPECT_EQ(report.omitted->hint, c.omitted->hint);
  }
}

TEST(BuildReport, NoChangesGivesTheNoteOnly) {
  AnalysisResult result;
  // File changes with no symbol changes still count in the scope but give no items.
  result.file_changes = {FileChange{}, FileChange{}};  // e.g. a README and a setup.cfg
  const AnalysisReport report = build_report(result, DetailLevel::normal, at_most(5), 4);
  EXPECT_EQ(report.scope.changed_files, 2u);
  EXPECT_EQ(report.scope.changed_symbols, 0u);
  EXPECT_EQ(report.note, "No Python file changes inside velquorin's symbol model were detected.");
  // With zero parse errors the block is left out rather than reported as zero.
  EXPECT_FALSE(report.parse_errors.has_value());
  EXPECT_TRUE(report.inspect.empty());
  EXPECT_FALSE(report.omitted.has_value());
}

TEST(BuildReport, ScopeAndParseErrorCounts) {
  AnalysisResult result = result_with(ranked_changes(2, 1));
  result.file_changes.resize(3);
  result.test_movement.changed_test_files = {"tests/test_mod.py"};
  // Without any parse error the report has no parse_errors block.
  EXPECT_FALSE(build_report(result, DetailLevel::normal, at_most(5), 4).parse_errors.has_value());

  // One file broken in both base and head counts twice; broken test files add on.
  result.before.files_with_parse_errors = 1;
  result.after.files_with_parse_errors = 1;
  result.test_movement.test_parse_error_count = 3;
  const AnalysisReport report = build_report(result, DetailLevel::normal, at_most(5), 4);
  EXPECT_EQ(report.scope.changed_files, 3u);
  EXPECT_EQ(report.scope.changed_symbols, 2u);
  EXPECT_EQ(report.scope.changed_test_files, 1u);
  ASSERT_TRUE(report.parse_errors.has_value());
  EXPECT_EQ(report.parse_errors->files, 5u);
  EXPECT_FALSE(report.note.has_value());
}

TEST(BuildReport, SelectionKeepsListOrderAndSkipsLowSignal) {
  // Low-signal changes in between high-signal ones are skipped, not counted against the limit.
  std::vector<SymbolChange> changes = ranked_changes(6, 6);
  // Makes indices 1 (moved only) and 3 (no signal) low-signal, leaving 0, 2, 4 and 5 high-signal.
  changes[1].signals = {ReviewSignal::path_changed_only};
  changes[3].signals.clear();

  // With a limit of 3 the selection walks the list and takes 0, 2 and 4, stepping over 1 and 3
  // without spending the limit on them.
  const auto shown = select_report_changes(changes, DetailLevel::normal, at_most(3));
  ASSERT_EQ(shown.size(), 3u);
  // The selection returns pointers into `changes`, so the vector must outlive the result.
  EXPECT_EQ(shown[0], &changes[0]);
  EXPECT_EQ(shown[1], &changes[2]);
  EXPECT_EQ(shown[2], &changes[4]);

  // Verbose with no limit gives the 4 high-signal changes; full gives all 6 despite a limit of 1;
  // a limit of 0 at normal gives none.
  EXPECT_EQ(select_report_changes(changes, DetailLevel::verbose, kAll).size(), 4u);
  EXPECT_EQ(select_report_changes(changes, DetailLevel::full, at_most(1)).size(), 6u);
  EXPECT_TRUE(select_report_changes(changes, DetailLevel::normal, at_most(0)).empty());
}

TEST(BuildReport, MovedOnlyChangesShowOnlyAtFull) {
  // ranked_changes(3, 0) mixes no-signal and moved-only entries; the loop turns all three into
  // moved only.
  std::vector<SymbolChange> changes = ranked_changes(3, 0);
  for (SymbolChange& change : changes)
    change.signals = {ReviewSignal::path_changed_only};
  const AnalysisResult result = result_with(changes);

  const AnalysisReport normal = build_report(result, DetailLevel::normal, at_most(5), 4);
  EXPECT_TRUE(normal.inspect.empty());
  ASSERT_TRUE(normal.omitted.has_value());
  EXPECT_EQ(normal.omitted->low_signal, 3u);

  const AnalysisReport full = build_report(result, DetailLevel::full, at_most(5), 4);
  EXPECT_EQ(full.inspect.size(), 3u);
  EXPECT_FALSE(full.omitted.has_value());
}

TEST(BuildReport, ItemsFollowDetailAndPreviewLimit) {
  std::vector<SymbolChange> changes = ranked_changes(1, 1);
  for (const char* caller : {"a", "b", "c"}) {
    // Three callers, one hit each, so the preview limit of 2 below is exceeded by one.
    changes[0].after_impact.hits.push_back(
        ReferenceHit{"app/x.py", std::string(caller), 1, false, ReferenceKind::call});
  }
  const AnalysisResult result = result_with(changes);

  const AnalysisReport normal = build_report(result, DetailLevel::normal, at_most(5), 2);
  ASSERT_EQ(normal.inspect.size(), 1u);
  EXPECT_FALSE(normal.inspect[0].facts.has_value());
  // At normal detail the 3 callers are cut to 2 names plus a final "+1 more", and facts are left
  // out.
  EXPECT_EQ(normal.inspect[0].unchanged_callers.back(), "+1 more");

  const AnalysisReport verbose = build_report(result, DetailLevel::verbose, at_most(5), 2);
  ASSERT_EQ(verbose.inspect.size(), 1u);
  EXPECT_TRUE(verbose.inspect[0].facts.has_value());
  // Verbose lists every caller regardless of the preview limit, and adds facts.
  EXPECT_EQ(verbose.inspect[0].unchanged_callers.size(), 3u);

  const AnalysisReport full = build_report(result, DetailLevel::full, at_most(5), 2);
  ASSERT_EQ(full.inspect.size(), 1u);
  EXPECT_EQ(full.inspect[0].unchanged_callers.size(), 3u);
}

}  // namespace
}  // namespace velquorin
