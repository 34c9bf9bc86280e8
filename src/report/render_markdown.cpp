// The pull-request review in Markdown: a summary line, a table of the shown items, a Mermaid
// picture of their blast radius and collapsible details, bounded in size; whatever does not
// fit is named at the end.
#include <vector>

#include "report/blast_radius_graph.hpp"
#include "report/markdown_text.hpp"
#include "report/render.hpp"
#include "report/review_rules.hpp"
#include "report/uri_path.hpp"

namespace velquorin {

namespace {

// Byte limits applied by shorten_text before escaping, so the printed text can be longer than
// these once escaped.
constexpr std::size_t kNameBytes = 200;        // symbol names in the table and summaries
constexpr std::size_t kSignatureBytes = 2000;  // compact signatures in the details
constexpr std::size_t kListBytes = 4000;       // one list of previews in the details
// The line under the picture that tells its shapes apart.
constexpr const char* kGraphLegend =
    "_Picture: one box per item. Red: the changed symbol; white: a caller outside the change "
    "(check these); grey, dashed: a caller inside the change; blue: a test. A solid arrow is a "
    "direct reference, a dotted arrow a transitive one; the number is how many call sites._";
// Room kept for the closing line that names what was left out.
constexpr std::size_t kClosingReserve = 200;

// Example: plural(1, "caller", "callers") gives "1 caller", and a count of 0 or 2 takes the many
// form.
std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  return out;
}

std::string summary_line(const AnalysisReport& report) {
  std::string out = "**velquorin review**: ";
  const ReportScope& scope = report.scope;
  // A report note replaces the symbol and shown counts, keeping only the changed file count.
  if (report.note) {
    out += markdown_text(*report.note) + " (" +
           plural(scope.changed_files, "changed file", "changed files") + ")";
  } else {
    out += plural(scope.changed_symbols, "changed symbol", "changed symbols") + " in " +
           plural(scope.changed_files, "changed file", "changed files") + " (" +
           plural(scope.changed_test_files, "test file", "test files") + "); " +
           std::to_string(report.inspect.size()) + " shown";
  }
  if (report.parse_errors) {
    out += "; " + plural(report.parse_errors->files, "file version", "file versions") +
           " parsed despite syntax errors";
  }
  if (report.omitted) {
    const OmittedSummary& omitted = *report.omitted;
    out += "; omitted " + plural(omitted.symbol_changes, "symbol change", "symbol changes");
    std::vector<std::string> parts;
    // Only nonzero signal counts are listed; with both zero the parenthesis is left out entirely.
    if (omitted.high_signal > 0)
      parts.push_back(std::to_string(omitted.high_signal) + " high-signal");
    if (omitted.low_signal > 0) parts.push_back(std::to_string(omitted.low_signal) + " low-signal");
    if (!parts.empty()) out += " (" + joined(parts) + ")";
    out += ": " + markdown_text(omitted.hint);
  }
  return out;
}

// The link base with the characters that would end a Markdown link destination encoded.
std::string link_target(std::string_view base, const ItemOrigin& origin) {
  std::string out;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : base) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes up to space, DEL and above, and characters that end or quote a link destination become
    // %XX; example: "a b" becomes "a%20b".
    if (byte <= 0x20 || byte >= 0x7F || c == '(' || c == ')' || c == '<' || c == '>' || c == '"' ||
        c == '`' || c == '\\') {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  // Exactly one slash joins base and path, whether or not the base ends in one; an empty base
  // gives a leading "/".
  if (out.empty() || out.back() != '/') out.push_back('/');
  out += uri_path(origin.raw_path);
  if (origin.start_line > 0) {
    out += "#L" + std::to_string(origin.start_line);
    if (origin.end_line > origin.start_line) out += "-L" + std::to_string(origin.end_line);
  }
  return out;
}

std::string signal_name(const ItemOrigin& origin) {
  const auto signal = strongest_signal(origin);
  // Items with no strongest signal show "none" in the signal column.
  return signal ? review_signal_name(*signal) : "none";
}

// Escaped `text` that a narrow column may break after each "/", "." and "::".
std::string breakable_text(std::string_view text) {
  const std::string escaped = markdown_text(text);
  std::string out;
  out.reserve(escaped.size() + escaped.size() / 4);
  // Example: "a/b::c" becomes "a/<wbr>b::<wbr>c"; no break is added after the last character.
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    out += escaped[i];
    const bool after_colons = escaped[i] == ':' && i > 0 && escaped[i - 1] == ':';
    if ((escaped[i] == '/' || escaped[i] == '.' || after_colons) && i + 1 < escaped.size())
      out += "<wbr>";
  }
  return out;
}

std::string table_row(std::size_t number, const ReportItem& item,
                      const MarkdownSettings& settings) {
  // The name is cut before escaping and breaking, so the cut never splits an escape or a <wbr>
  // tag.
  std::string symbol = breakable_text(shorten_text(item.symbol, kNameBytes));
  // A deleted symbol has no lines in the head revision to link to.
  if (!settings.link_base.empty() && item.origin.in_head) {
    symbol = "[" + symbol + "](" + link_target(settings.link_base, item.origin) + ")";
  }
  // The change list goes through markdown_text, which escapes "|", so it cannot add a cell.
  return "| " + std::to_string(number) + ". " + symbol + " | " +
         markdown_text(joined(item.changes)) + " | " + signal_name(item.origin) + " | " +
         plural(item.origin.caller_labels, "caller", "callers") + ", " +
         plural(item.origin.test_labels, "test", "tests") + " |\n";
}

void add_list(std::string& out, const char* name, const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  // The joined list is cut to kListBytes and then escaped; an empty list adds no line at all.
  out += std::string("- **") + name +
         "**: " + markdown_text(shorten_text(joined(texts), kListBytes)) + "\n";
}

std::string metric_text(const MetricChange& metric) {
  std::string out = metric.name;
  if (metric.before)
    out.append(1, ' ').append(std::to_string(*metric.before)).append(" \xE2\x86\x92");  // →
  if (metric.after) out.append(1, ' ').append(std::to_string(*metric.after));
  return out;
}

std::string item_details(std::size_t number, const ReportItem& item) {
  const ItemOrigin& origin = item.origin;
  // The summary is HTML rather than Markdown, so the symbol goes through html_text instead of
  // markdown_text.
  std::string out = "<details>\n<summary>" + std::to_string(number) + ". " +
                    html_text(shorten_text(item.symbol, kNameBytes));
  if (origin.start_line > 0) {
    // Lines of a symbol absent from the head revision are labelled as base lines.
    out += " (" + std::string(origin.in_head ? "lines " : "base lines ") +
           std::to_string(origin.start_line) + "-" + std::to_string(origin.end_line) + ")";
  }
  out += "</summary>\n\n";
  add_list(out, "changes", item.changes);
  std::vector<std::string> signals;
  for (ReviewSignal signal : origin.signals) {
    signals.push_back(std::string(review_signal_name(signal)) + " (" +
                      std::to_string(review_signal_weight(signal)) + ")");
  }
  add_list(out, "signals", signals);
  if (item.signature) {
    // Each signature is its own code span with its own fence, so backticks in either cannot end
    // the other.
    out += "- **signature**: " + code_span(shorten_text(item.signature->before, kSignatureBytes)) +
           " \xE2\x86\x92 " + code_span(shorten_text(item.signature->after, kSignatureBytes)) +
           "\n";
  }
  if (item.complexity) {
    std::vector<std::string> metrics;
    for (const MetricChange& metric : item.complexity->metrics)
      metrics.push_back(metric_text(metric));
    out += "- **complexity**: " + item.complexity->status;
    if (!metrics.empty()) out += " (" + joined(metrics) + ")";
    out += "\n";
  }
  add_list(out, "changed tests", item.changed_tests);
  add_list(out, "unchanged tests", item.unchanged_tests);
  if (item.tests) out += "- **tests**: " + markdown_text(*item.tests) + "\n";
  add_list(out, "unchanged callers", item.unchanged_callers);
  add_list(out, "changed callers", item.changed_callers);
  if (item.facts) {
    const ReportFacts& facts = *item.facts;
    out += "- **references**: before " + std::to_string(facts.references.before) + ", after " +
           std::to_string(facts.references.after) + ", delta " +
           std::to_string(facts.references.delta) + "; in tests " +
           std::to_string(facts.test_references_after) + "\n";
    // Test reach is printed only when both the direct and the transitive counts are present.
    if (facts.direct_tests && facts.transitive_tests)
      out += "- **tests reached**: " + std::to_string(*facts.direct_tests) + " direct, " +
             std::to_string(*facts.transitive_tests) + " through a chain\n";
  }
  out += "\n</details>\n";
  return out;
}

}  // namespace

std::string render_markdown(const AnalysisReport& report, const MarkdownSettings& settings) {
  // The printed review ends with one more line break.
  const std::size_t limit =
      settings.max_bytes > kClosingReserve + 1 ? settings.max_bytes - kClosingReserve - 1 : 0;
  std::string out = summary_line(report);
  out += "\n";
  // With nothing shown, the review is the summary line alone, without its line break.
  if (report.inspect.empty()) {
    out.pop_back();
    return out;
  }
  // True when part plus the reserved room still fits under limit, given what out already holds.
  const auto fits = [&](const std::string& part, std::size_t reserved = 0) {
    return out.size() + part.size() + reserved <= limit;
  };

  // The graph is small and bounded; its room is kept before the table takes what it needs.
  const std::string graph =
      "\n```mermaid\n" + blast_radius_graph(report) + "\n```\n\n" + kGraphLegend + "\n";
  const std::string header =
      "\n| symbol | what changed | strongest signal | reach |\n"
      "|---|---|---|---|\n";
  // The graph's room is kept only when the header and the whole graph fit together; otherwise rows
  // may use all the space and the graph is tried afterwards.
  const std::size_t graph_room = fits(header, graph.size()) ? graph.size() : 0;
  std::size_t rows = 0;
  if (fits(header, graph_room)) {
    out += header;
    for (const ReportItem& item : report.inspect) {
      const std::string row = table_row(rows + 1, item, settings);
      // Rows stop at the first one that does not fit, so the table always shows a prefix of the
      // items, in order.
      if (!fits(row, graph_room)) break;
      out += row;
      ++rows;
    }
  }

  bool graph_shown = false;
  // Tried after the table in every case; when its room was kept, the rows left that room free, so
  // this check passes.
  if (fits(graph)) {
    out += graph;
    graph_shown = true;
  }

  std::size_t details = 0;
  // Details start only while some room is left; they too stop at the first item that does not fit,
  // counted from item 1.
  if (out.size() < limit) {
    out += "\n";
    for (std::size_t i = 0; i < report.inspect.size(); ++i) {
      const std::string part = item_details(i + 1, report.inspect[i]);
      if (!fits(part)) break;
      out += part;
      ++details;
    }
  }

  std::vector<std::string> left_out;
  const std::size_t items = report.inspect.size();
  if (rows < items) left_out.push_back(plural(items - rows, "table row", "table rows"));
  if (!graph_shown) left_out.push_back("the blast-radius graph");
  if (details < items) left_out.push_back("details of " + plural(items - details, "item", "items"));
  if (!left_out.empty()) {
    // This line is added without a fits check and lives in the room kept by kClosingReserve.
    out += "\n_Left out to stay within " + std::to_string(settings.max_bytes) +
           " bytes: " + joined(left_out) + "._\n";
  }
  // All trailing line breaks go, since print_report adds exactly one.
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

}  // namespace velquorin
