// One report item from one symbol change: change texts, signatures, complexity, previews and
// facts.
#include "report/report_item.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "report/reported_metrics.hpp"

namespace velquorin {

namespace {

// A body change that comes with a signature change counts as an implementation change only
// when some reported counter moved by 2 or more.
bool body_change_is_implementation(const SymbolChange& change) {
  // With no signature change, every body change is an implementation change. With one, a missing
  // complexity result means no. E.g. deltas of +1 and -1 on every counter give false, a single -2
  // gives true.
  if (!change.has_kind(ChangeKind::signature_changed)) return true;
  if (!change.complexity) return false;
  for (const ReportedMetric& metric : kReportedMetrics) {
    const std::int64_t moved = change.complexity->delta[metric.delta_slot];
    if (moved < -1 || moved > 1) return true;
  }
  return false;
}

// The visibility name and the symbol kind name, joined by one space.
std::string visibility_and_kind(const SymbolChange& change) {
  return std::string(visibility_name(change.visibility)) + " " +
         symbol_kind_name(change.symbol_kind);
}

// Kind and signal names keep the order of the change's lists. delta is copied from the change, not
// recomputed from before and after. transitive_tests counts the transitive list's entries.
ReportFacts build_facts(const SymbolChange& change) {
  ReportFacts facts;
  for (ChangeKind kind : change.kinds)
    facts.change_kinds.emplace_back(change_kind_name(kind));
  for (ReviewSignal signal : change.signals)
    facts.signals.emplace_back(review_signal_name(signal));
  facts.references.before = change.before_impact.reference_count;
  facts.references.after = change.after_impact.reference_count;
  facts.references.delta = change.reference_delta;
  facts.test_references_after = change.test_impact.reference_count;
  if (change.chained_tests) {
    facts.direct_tests = change.chained_tests->direct;
    facts.transitive_tests = change.chained_tests->transitive.size();
  }
  return facts;
}

// Where the symbol is: the head version, or the base version of a deleted symbol.
ItemOrigin build_origin(const SymbolChange& change) {
  // The head symbol is preferred, then the base one; with neither, the path comes from the change
  // and both lines stay 0.
  ItemOrigin origin;
  const PythonSymbol* symbol = change.after ? &*change.after : nullptr;
  if (symbol == nullptr && change.before) symbol = &*change.before;
  origin.in_head = change.after.has_value();
  origin.raw_path = symbol ? symbol->path : change.path;
  // raw_path keeps git's bytes for tools that open the file; path is only for display.
  origin.path = decode_utf8_lossy(origin.raw_path);
  origin.qualified_name = decode_utf8_lossy(change.qualified_name.str());
  if (symbol) {
    origin.start_line = symbol->start_line;
    origin.end_line = symbol->end_line;
  }
  origin.symbol_kind = change.symbol_kind;
  origin.kinds = change.kinds;
  origin.signals = change.signals;
  return origin;
}

}  // namespace

// Texts follow a fixed order: added, deleted, signature parts, implementation, path. With a
// signature diff, only its structural and annotation parts add texts, so a diff with neither adds
// none. E.g. a signature change with only annotation edits plus a body change whose counters all
// moved by at most 1 gives just "type annotations". When nothing applies, the one text "no review
// signals" keeps the list non-empty.
std::vector<std::string> describe_changes(const SymbolChange& change) {
  std::vector<std::string> texts;
  if (change.has_kind(ChangeKind::added)) texts.push_back("added " + visibility_and_kind(change));
  if (change.has_kind(ChangeKind::deleted)) {
    texts.push_back("deleted " + visibility_and_kind(change));
  }
  if (change.has_kind(ChangeKind::signature_changed)) {
    const std::string signature = std::string(visibility_name(change.visibility)) + " signature";
    if (!change.signature_diff) {
      texts.push_back(signature);
    } else {
      if (change.signature_diff->has_structural_change()) texts.push_back(signature);
      if (change.signature_diff->has_annotation_change()) texts.push_back("type annotations");
    }
  }
  if (change.has_kind(ChangeKind::body_changed) && body_change_is_implementation(change)) {
    texts.push_back("implementation");
  }
  if (change.has_signal(ReviewSignal::path_changed_only)) texts.push_back("path changed only");
  if (texts.empty()) texts.push_back("no review signals");
  return texts;
}

std::string symbol_label(const SymbolChange& change) {
  return decode_utf8_lossy(change.path) + "::" + decode_utf8_lossy(change.qualified_name.str());
}

ReportItem build_report_item(const SymbolChange& change, DetailLevel detail,
                             std::uint64_t caller_preview_limit) {
  ReportItem item;
  item.symbol = symbol_label(change);
  item.changes = describe_changes(change);

  // Both sides are needed to show before and after, so an added or deleted symbol gets no
  // signature block.
  if (change.has_kind(ChangeKind::signature_changed) && change.before && change.after) {
    // Headers may hold non-UTF-8 bytes (string defaults in a file with another encoding).
    item.signature =
        SignatureSummary{compact_signature(decode_utf8_lossy(change.before->signature_text)),
                         compact_signature(decode_utf8_lossy(change.after->signature_text))};
  }
  item.complexity = summarize_complexity(change);

  // One hit list is split by whether the referencing file is itself changed; both halves use the
  // same detail and limit.
  const auto& tests = change.test_impact.hits;
  const PreviewSites changed_tests =
      preview_reference_sites(tests, true, detail, caller_preview_limit);
  const PreviewSites unchanged_tests =
      preview_reference_sites(tests, false, detail, caller_preview_limit);
  item.changed_tests = preview_texts(changed_tests);
  item.unchanged_tests = preview_texts(unchanged_tests);
  // Chained tests follow the direct ones of their list.
  PreviewSites chained_changed;
  PreviewSites chained_unchanged;
  if (change.chained_tests) {
    chained_changed = chained_test_sites(*change.chained_tests, true, detail, caller_preview_limit);
    chained_unchanged =
        chained_test_sites(*change.chained_tests, false, detail, caller_preview_limit);
    for (std::string& text : preview_texts(chained_changed))
      item.changed_tests.push_back(std::move(text));
    for (std::string& text : preview_texts(chained_unchanged))
      item.unchanged_tests.push_back(std::move(text));
  }
  // The note is set only when no test label at all, direct or chained, was shown and the change
  // carries that signal.
  if (item.changed_tests.empty() && item.unchanged_tests.empty() &&
      change.has_signal(ReviewSignal::implementation_changed_without_test_movement)) {
    item.tests = "no direct test references found";
  }

  // Callers come from the head-side references; unchanged files are previewed first, the order
  // caller_sites keeps.
  const auto& callers = change.after_impact.hits;
  const PreviewSites unchanged_callers =
      preview_reference_sites(callers, false, detail, caller_preview_limit);
  const PreviewSites changed_callers =
      preview_reference_sites(callers, true, detail, caller_preview_limit);
  item.unchanged_callers = preview_texts(unchanged_callers);
  item.changed_callers = preview_texts(changed_callers);

  item.origin = build_origin(change);
  // The casts give all four pointers the same const type, which the braced list needs to deduce
  // one element type. Test sites gather in the order changed, unchanged, chained changed, chained
  // unchanged; test_labels sums each list's total before its cut.
  for (const PreviewSites* sites :
       {&changed_tests, &unchanged_tests, static_cast<const PreviewSites*>(&chained_changed),
        static_cast<const PreviewSites*>(&chained_unchanged)}) {
    item.origin.test_sites.insert(item.origin.test_sites.end(), sites->shown.begin(),
                                  sites->shown.end());
    item.origin.test_labels += sites->total;
  }
  for (const PreviewSites* sites : {&unchanged_callers, &changed_callers}) {
    item.origin.caller_sites.insert(item.origin.caller_sites.end(), sites->shown.begin(),
                                    sites->shown.end());
    item.origin.caller_labels += sites->total;
  }

  // Facts are built only at the verbose and full levels; otherwise the key stays absent from the
  // tree.
  if (detail == DetailLevel::verbose || detail == DetailLevel::full) {
    item.facts = build_facts(change);
  }
  return item;
}

}  // namespace velquorin
