// The Markdown review: summary, table with links, Mermaid graph, details, and the size bound.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "report/blast_radius_graph.hpp"
#include "report/render.hpp"
#include "report/render/report_samples.hpp"

namespace velquorin {
namespace {

// The lines of the first ```mermaid block.
std::vector<std::string> mermaid_lines(const std::string& markdown) {
  std::vector<std::string> lines;
  const std::size_t start = markdown.find("```mermaid\n");
  if (start == std::string::npos) return lines;
  // The offset 11 is the length of the opening fence line "```mermaid\n", so the stream starts at
  // the first line inside the block.
  std::istringstream in(markdown.substr(start + 11));
  std::string line;
  // Collection stops at the closing fence; if there is none, every remaining line of the document
  // is taken as graph.
  while (std::getline(in, line) && line != "```")
    lines.push_back(line);
  return lines;
}

// Every graph line is a fixed header line, a subgraph opening with a quoted, escaped title, a
// node with a quoted, escaped label inside one, an edge between made ids in the same subgraph,
// an invisible link between subgraphs, or the node that counts what was not drawn.
void expect_valid_graph(const std::string& markdown) {
  // Quoted label text may hold only letters, digits, space and . _ / : ( ) + # ; -, so a raw
  // quote, bracket, pipe, backtick or line break taken from a name fails every pattern below.
  const std::string label = R"("[A-Za-z0-9 ._/:()+#;-]*")";
  // Node ids are one of the letters s, c, m or t plus digits, indented four spaces, with at most
  // one of the four known classes.
  const std::regex node("    [scmt][0-9]+\\[" + label + "\\](:::(changed|inside|test|more))?");
  // An edge is either a counted arrow such as "-->|3|" or a plain "---" link; groups 1 and 3
  // capture its two ends for the same-subgraph check.
  const std::regex edge(R"(    ([scmt][0-9]+) (-->\|[0-9]+\||---) ([scmt][0-9]+))");
  const std::regex open("  subgraph (g[0-9]+)\\[" + label + "\\]");
  const std::regex stack(R"(  g[0-9]+ ~~~ g[0-9]+)");
  // The node counting what was not drawn is always n0 and sits at top level, outside every
  // subgraph.
  const std::regex rest("  n0\\[" + label + "\\]:::more");
  const std::vector<std::string> lines = mermaid_lines(markdown);
  // ASSERT rather than EXPECT, so the helper returns before lines[0] is read from an empty vector.
  ASSERT_FALSE(lines.empty()) << markdown;
  EXPECT_EQ(lines[0], "flowchart TB");
  // The two locals form a small state machine: top level or inside one subgraph, with that
  // subgraph's declared node ids.
  std::set<std::string> inside;  // the ids of the open subgraph
  bool open_subgraph = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::smatch match;
    // classDef lines are accepted only at top level.
    if (line.rfind("  classDef ", 0) == 0 && !open_subgraph) continue;
    // An opening seen while a subgraph is already open falls through to the final branch and
    // fails, so nesting is rejected.
    if (std::regex_match(line, open) && !open_subgraph) {
      open_subgraph = true;
      inside.clear();
      // at() throws if the opening is the last line, and gtest reports the exception as a failure;
      // ++i then skips the direction line.
      EXPECT_EQ(lines.at(i + 1), "    direction LR");
      ++i;
    } else if (line == "  end" && open_subgraph) {
      open_subgraph = false;
    } else if (open_subgraph && std::regex_match(line, node)) {
      // The id is the text between the four-space indent and '[', e.g. "s0" from "
      // s0[\"...\"]".
      inside.insert(line.substr(4, line.find('[') - 4));
    } else if (open_subgraph && std::regex_match(line, match, edge)) {
      // Both ends must have been declared earlier in the open subgraph, so a node has to come
      // before its edges, and no edge may cross into another item's box.
      EXPECT_TRUE(inside.contains(match[1]) && inside.contains(match[3])) << line;
    } else {
      // Any other line, including a stray "  end", passes only at top level and only as a stacking
      // link or the rest node.
      EXPECT_TRUE(!open_subgraph && (std::regex_match(line, stack) || std::regex_match(line, rest)))
          << line;
    }
  }
  // Every opened subgraph must be closed before the fence.
  EXPECT_FALSE(open_subgraph);
}

TEST(RenderMarkdown, SummaryTableGraphAndDetails) {
  const std::string out = render_markdown(samples::located_report(), {});
  // rfind(..., 0) == 0 checks for a prefix. Reach comes from caller_labels 2 and test_labels 3,
  // not from the two caller sites and one test site; <wbr> follows each '/', '.' and '::'.
  EXPECT_EQ(out.rfind("**velquorin review**: 2 changed symbols in 4 changed files (1 test file); "
                      "2 shown; 2 file versions parsed despite syntax errors; omitted 3 symbol "
                      "changes (1 high-signal, 2 low-signal): use --limit 6 to show all "
                      "high-signal items, --detail full for 2 low-signal facts\n\n"
                      "| symbol | what changed | strongest signal | reach |\n"
                      "|---|---|---|---|\n"
                      "| 1. pkg/<wbr>service.<wbr>py::<wbr>Service.<wbr>handle | public "
                      "signature, type annotations, implementation | signature changed with "
                      "unchanged callers | 2 callers, 3 tests |\n"
                      "| 2. pkg/<wbr>util.<wbr>py::<wbr>helper | added public function | public "
                      "symbol deleted | 0 callers, 0 tests |\n\n```mermaid\nflowchart TB\n",
                      0),
            0u)
      << out;
  // One subgraph per item, stacked; the legend under the picture.
  EXPECT_NE(out.find("  subgraph g0[\"1. pkg/service.py::Service.handle\"]\n    direction LR\n"
                     "    s0[\"pkg/service.py::Service.handle\"]:::changed\n"
                     "    c1[\"pkg/api.py::route\"]\n    s0 -->|1| c1\n"
                     "    c2[\"pkg/cli.py::main\"]\n    s0 -->|3| c2\n"
                     "    t3[\"tests/test_service.py::test_handle\"]:::test\n    s0 -->|2| t3\n"
                     "    m4[\"+2 more\"]:::more\n    s0 --- m4\n  end\n  g0 ~~~ g1\n"
                     "  subgraph g1[\"2. pkg/util.py::helper\"]\n    direction LR\n"
                     "    s5[\"pkg/util.py::helper\"]:::changed\n  end\n```\n\n"
                     "_Picture: one box per item. Red: the changed symbol; white: a caller outside "
                     "the change (check these); grey, dashed: a caller inside the change; blue: a "
                     "test. A solid arrow is a direct reference, a dotted arrow a transitive one; "
                     "the number is how many call sites._\n\n<details>"),
            std::string::npos)
      << out;
  // An item still in the head revision shows its head range, 10-24.
  EXPECT_NE(out.find("<details>\n<summary>1. pkg/service.py::Service.handle (lines 10-24)"
                     "</summary>\n\n- **changes**: public signature, type annotations, "
                     "implementation\n"),
            std::string::npos)
      << out;
  // With no before value, "with" prints only its after count, 1.
  EXPECT_NE(out.find("- **signature**: `def handle(self, request)` \xE2\x86\x92 `def handle(self, "
                     "request: Request, retries: int = 3)`\n"
                     "- **complexity**: increased (branches 1 \xE2\x86\x92 3, nesting 2 "
                     "\xE2\x86\x92 2, with 1)\n"),
            std::string::npos)
      << out;
  // The deleted item is located by its base range, since the sample sets in_head to false.
  EXPECT_NE(out.find("<summary>2. pkg/util.py::helper (base lines 3-4)</summary>"),
            std::string::npos);
  // When everything fits, no truncation note is written.
  EXPECT_EQ(out.find("Left out"), std::string::npos);
  // The rendered text has no trailing line break.
  EXPECT_NE(out.back(), '\n');
  expect_valid_graph(out);
}

// With a note and no items, the output is the summary line alone, followed by the changed file
// count in parentheses.
TEST(RenderMarkdown, NoteOnlyReportIsTheSummaryLine) {
  EXPECT_EQ(render_markdown(samples::smallest_report(), {}),
            "**velquorin review**: No Python file changes inside velquorin's symbol model were "
            "detected. (3 changed files)");
}

TEST(RenderMarkdown, LinksHeadSymbolsToTheirLines) {
  MarkdownSettings settings;
  // This base has no trailing slash, so the renderer must add one before the path.
  settings.link_base = "https://example.org/o/r/blob/abc123";
  AnalysisReport report = samples::located_report();
  report.inspect[0].origin.raw_path = "pkg/s p(1)#?.py";
  const std::string out = render_markdown(report, settings);
  EXPECT_NE(out.find("| 1. [pkg/<wbr>service.<wbr>py::<wbr>Service.<wbr>handle](https://"
                     "example.org/o/r/blob/abc123/pkg/s%20p%281%29%23%3F.py#L10-L24) |"),
            std::string::npos)
      << out;
  // The deleted symbol has no head lines to link to.
  EXPECT_NE(out.find("| 2. pkg/<wbr>util.<wbr>py::<wbr>helper |"), std::string::npos) << out;

  // The base is escaped as well, and its own trailing slash is not doubled before "pkg/".
  settings.link_base = "https://h/a b)/";
  EXPECT_NE(render_markdown(report, settings).find("](https://h/a%20b%29/pkg/"), std::string::npos);
}

// A caller that is itself changed is drawn apart; the same caller of two items is drawn in
// each item's subgraph, so no edge leaves its subgraph.
TEST(RenderMarkdown, ChangedCallersAndSharedCallers) {
  AnalysisReport report = samples::located_report();
  // Marking the second caller changed must move it to the inside class while the first stays a
  // plain caller.
  report.inspect[0].origin.caller_sites[1].changed = true;
  report.inspect[1].origin.caller_sites = {report.inspect[0].origin.caller_sites[0]};
  // One label for the one copied site, so no "+N more" node is drawn for the second item.
  report.inspect[1].origin.caller_labels = 1;
  // blast_radius_graph returns the graph without fences, hence the wrapping at the end.
  const std::string graph = blast_radius_graph(report);
  EXPECT_NE(graph.find("    c1[\"pkg/api.py::route\"]\n    s0 -->|1| c1\n"
                       "    c2[\"pkg/cli.py::main\"]:::inside\n"),
            std::string::npos)
      << graph;
  // The shared caller appears again under a fresh id, c6, because ids are numbered across the
  // whole graph.
  EXPECT_NE(graph.find("    s5[\"pkg/util.py::helper\"]:::changed\n"
                       "    c6[\"pkg/api.py::route\"]\n    s5 -->|1| c6\n  end"),
            std::string::npos)
      << graph;
  expect_valid_graph("```mermaid\n" + graph + "\n```\n");
}

// A long symbol name can break in a narrow column; the breaks never split an escape.
TEST(RenderMarkdown, TableSymbolsBreakAfterSeparators) {
  AnalysisReport report = samples::located_report();
  report.inspect.resize(1);
  report.inspect[0].symbol = "a/b_c.py::K.m<x>";
  const std::string out = render_markdown(report, {});
  // Breaks follow '.', '/' and '::' but never land inside the escapes for '_', '<' and '>'.
  EXPECT_NE(out.find("\n| 1. a/<wbr>b\\_c.<wbr>py::<wbr>K.<wbr>m&lt;x\\> |"), std::string::npos)
      << out;
}

TEST(RenderMarkdown, HostileNamesStayTextAndTheGraphStaysValid) {
  AnalysisReport report = samples::located_report();
  // The name tries to close a label, end the fence, break out of the details block, inject HTML,
  // split a table cell, start inline code, mention someone and add a Mermaid directive all at
  // once.
  const std::string hostile = "x\"]\n```\n</details><script>alert(1)</script>|`@all`%%{init}%%";
  report.inspect[0].symbol = "pkg/" + hostile + ".py::f";
  report.inspect[0].origin.caller_sites[0].label = hostile + "::caller";
  report.inspect[0].changed_callers = {hostile + " (1 callsite)"};
  const std::string out = render_markdown(report, {});
  EXPECT_EQ(out.find("<script>"), std::string::npos) << out;
  EXPECT_EQ(out.find("</details><"), std::string::npos) << out;
  EXPECT_EQ(out.find("@all"), std::string::npos) << out;
  // Exactly one fence opens and one closes the graph.
  std::size_t fences = 0;
  // Each search resumes three characters past the previous fence, so adjacent backtick runs are
  // counted only once per triple.
  for (std::size_t at = out.find("```"); at != std::string::npos; at = out.find("```", at + 3))
    ++fences;
  EXPECT_EQ(fences, 2u) << out;
  expect_valid_graph(out);
}

TEST(RenderMarkdown, GraphIsBoundedInNodes) {
  AnalysisReport report = samples::located_report();
  report.inspect.resize(1);
  ItemOrigin& origin = report.inspect[0].origin;
  origin.caller_sites.clear();
  for (int i = 0; i < 100; ++i)
    origin.caller_sites.push_back({"pkg/c.py::f" + std::to_string(i), "pkg/c.py", 1, 1, false, {}});
  origin.caller_labels = 100;
  const std::string graph = blast_radius_graph(report);
  std::size_t nodes = 0;
  // Counting `["` counts every labelled thing: the subgraph title, each drawn node and the rest
  // node.
  for (std::size_t at = graph.find("[\""); at != std::string::npos; at = graph.find("[\"", at + 1))
    ++nodes;
  EXPECT_EQ(nodes, kGraphNodes + 2);  // plus the subgraph's title and the node that counts the rest
  // Callers past the node bound do not get a "+N more" node inside the box; they are counted in
  // the single top-level n0.
  EXPECT_NE(graph.find("n0[\"+74 not drawn\"]:::more"), std::string::npos) << graph;
}

TEST(RenderMarkdown, StaysWithinTheCommentBoundAndSaysWhatItLeftOut) {
  AnalysisReport report = samples::located_report();
  const ReportItem model = report.inspect[0];
  report.inspect.clear();
  for (int i = 0; i < 2000; ++i) {
    ReportItem item = model;
    // Names distinct per item and 300 characters long, plus a 5000-backtick signature, make each
    // item large enough to force truncation.
    item.symbol = "pkg/" + std::string(300, 'a' + i % 26) + ".py::f" + std::to_string(i);
    item.signature->after = std::string(5000, '`');
    report.inspect.push_back(item);
  }
  const std::string out = render_markdown(report, {});
  // The output stays at least one byte under kMarkdownMaxBytes, and within 2000 bytes of it, so
  // truncation fills the budget instead of stopping early.
  EXPECT_LE(out.size() + 1, kMarkdownMaxBytes);
  EXPECT_GT(out.size(), kMarkdownMaxBytes - 2000);
  const std::regex closing(
      "\n_Left out to stay within 64512 bytes: [0-9]+ table rows, details of [0-9]+ items\\._$");
  EXPECT_TRUE(std::regex_search(out, closing)) << out.substr(out.size() - 300);
  expect_valid_graph(out);

  MarkdownSettings tiny;
  tiny.max_bytes = 100;
  const std::string small = render_markdown(report, tiny);
  // At 100 bytes, the rows, the graph and the details are all left out, and the note says so.
  EXPECT_NE(small.find("Left out to stay within 100 bytes: 2000 table rows, the blast-radius "
                       "graph, details of 2000 items."),
            std::string::npos)
      << small;
}

}  // namespace
}  // namespace velquorin
