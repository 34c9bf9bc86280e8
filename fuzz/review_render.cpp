// Fuzzes the review formats with items of arbitrary texts, paths, lines, signals and call
// sites: the SARIF loads as JSON with one result per item, every workflow command stays one
// line of its own kind, and the Markdown stays within its bound with a graph whose labels hold
// only harmless characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/signal_selection.hpp"
#include "core/text.hpp"
#include "fuzz_check.hpp"
#include "report/render.hpp"

namespace {

using velquorin::AnalysisReport;
using velquorin::ReportItem;

// Report texts are readable UTF-8 (invalid bytes replaced), as build_report makes them.
std::string text(FuzzedDataProvider& in) {
  return velquorin::decode_utf8_lossy(in.ConsumeRandomLengthString(256));
}

// The label is repaired text, but raw_path keeps up to 64 arbitrary bytes, and line and count take
// any 64-bit value, including zero.
velquorin::PreviewSite site(FuzzedDataProvider& in) {
  velquorin::PreviewSite site;
  site.label = text(in);
  site.raw_path = in.ConsumeRandomLengthString(64);
  site.line = in.ConsumeIntegral<std::uint64_t>();
  site.count = in.ConsumeIntegral<std::uint64_t>();
  return site;
}

ReportItem item(FuzzedDataProvider& in) {
  ReportItem item;
  item.symbol = text(in);
  // One to three changes, so every item has at least one, unlike the other lists here.
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, 3); n > 0; --n)
    item.changes.push_back(text(in));
  if (in.ConsumeBool()) item.signature = velquorin::SignatureSummary{text(in), text(in)};
  // Either no unchanged callers or exactly two.
  if (in.ConsumeBool()) item.unchanged_callers = {text(in), text(in)};
  velquorin::ItemOrigin& origin = item.origin;
  origin.raw_path = in.ConsumeRandomLengthString(64);
  // path is derived from raw_path, so both name the same file whatever bytes raw_path holds.
  origin.path = velquorin::decode_utf8_lossy(origin.raw_path);
  origin.qualified_name = text(in);
  origin.start_line = in.ConsumeIntegral<std::uint64_t>();
  origin.end_line = in.ConsumeIntegral<std::uint64_t>();
  origin.in_head = in.ConsumeBool();
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 3); n > 0; --n)
    origin.signals.push_back(velquorin::kAllReviewSignals[in.ConsumeIntegralInRange<int>(0, 7)]);
  // Exactly one change kind, cast from 0 to 4.
  origin.kinds.push_back(static_cast<velquorin::ChangeKind>(in.ConsumeIntegralInRange<int>(0, 4)));
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 4); n > 0; --n)
    origin.caller_sites.push_back(site(in));
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 3); n > 0; --n)
    origin.test_sites.push_back(site(in));
  // Label counts are never below the number of sites: for example 2 caller sites plus a draw of 3
  // give 5 caller labels.
  origin.caller_labels = origin.caller_sites.size() + in.ConsumeIntegralInRange<int>(0, 5);
  origin.test_labels = origin.test_sites.size() + in.ConsumeIntegralInRange<int>(0, 5);
  return item;
}

// ASCII letters, digits and the listed punctuation only; quotes, brackets, backticks, angle
// brackets and every byte above 0x7F are refused.
bool harmless_label_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view(" ._/:()+-#;").find(c) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  AnalysisReport report;
  // The third scope count stays 0 here.
  report.scope = {in.ConsumeIntegral<std::uint64_t>(), in.ConsumeIntegral<std::uint64_t>(), 0};
  if (in.ConsumeBool()) report.note = text(in);
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 8); n > 0; --n)
    report.inspect.push_back(item(in));
  // Drawn before the renderers run, so the input order of values stays fixed; link_base is drawn
  // only later.
  const std::size_t max_bytes = in.ConsumeIntegralInRange<std::size_t>(0, 20000);

  const auto log = nlohmann::json::parse(velquorin::render_sarif(report), nullptr, false);
  FUZZ_CHECK(!log.is_discarded(), "the SARIF does not load");
  // One SARIF result per item, looked up under the first run.
  FUZZ_CHECK(log["runs"][0]["results"].size() == report.inspect.size(), "a result is missing");

  const std::string github = velquorin::render_github(report);
  std::size_t commands = 0;
  // Splits the output at each newline; a final newline ends the loop with no empty line, while an
  // empty line in between fails the prefix check, e.g. "::warning file=a\n::notice file=b" counts
  // 2.
  for (std::size_t start = 0; start < github.size();) {
    std::size_t end = github.find('\n', start);
    if (end == std::string::npos) end = github.size();
    const std::string_view line(github.data() + start, end - start);
    FUZZ_CHECK(line.rfind("::warning file=", 0) == 0 || line.rfind("::notice file=", 0) == 0,
               "a line is not one annotation");
    FUZZ_CHECK(line.find('\r') == std::string_view::npos, "a CR inside an annotation");
    ++commands;
    start = end + 1;
  }
  // With no items the output must be empty, giving zero commands.
  FUZZ_CHECK(commands == report.inspect.size(), "not one annotation per item");

  velquorin::MarkdownSettings settings;
  settings.max_bytes = max_bytes;
  settings.link_base = text(in);
  const std::string markdown = velquorin::render_markdown(report, settings);
  FUZZ_CHECK(velquorin::is_valid_utf8(markdown), "the review is not UTF-8");
  // The bound is checked only for budgets of 4096 bytes or more, and the +1 makes it strict: 4096
  // allows at most 4095 bytes.
  if (max_bytes >= 4096) FUZZ_CHECK(markdown.size() + 1 <= max_bytes, "the review is too long");
  // Only the first mermaid block is examined, up to the first closing fence after it.
  const std::size_t graph = markdown.find("```mermaid\n");
  if (graph != std::string::npos) {
    const std::size_t end = markdown.find("\n```\n", graph);
    FUZZ_CHECK(end != std::string::npos, "the graph is not closed");
    // Inside the graph, every label between [" and "] holds harmless characters only.
    for (std::size_t at = markdown.find("[\"", graph); at < end; at = markdown.find("[\"", at)) {
      // The close is searched past the two opening bytes, so a label may be empty.
      const std::size_t close = markdown.find("\"]", at + 2);
      FUZZ_CHECK(close < end, "a label is not closed inside the graph");
      for (std::size_t i = at + 2; i < close; ++i)
        FUZZ_CHECK(harmless_label_byte(markdown[i]), "a label holds syntax");
      // The next opening is searched from the close, so the closing quote is never read as part of
      // a new opening.
      at = close;
    }
  }
  return 0;
}
