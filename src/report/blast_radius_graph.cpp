// Mermaid flowchart of changed symbols, their callers and their tests: one subgraph per item,
// so that no item's edges run through another's nodes. Node ids are made here (s0, c1, t2,
// ...); names only ever appear escaped inside quoted labels.
#include "report/blast_radius_graph.hpp"

#include <algorithm>
#include <map>

#include "report/markdown_text.hpp"

namespace velquorin {

namespace {

constexpr std::size_t kLabelBytes = 80;

// The flowchart's lines and the nodes drawn so far, bounded by kGraphNodes.
class Graph {
 public:
  // A new node with `label`, `prefix` and `style` (no style when empty); an empty id when the
  // node bound is reached.
  std::string node(const std::string& label, char prefix, const char* style) {
    if (nodes_ >= kGraphNodes) return "";
    std::string id = prefix + std::to_string(nodes_++);
    lines_ += "    " + id + "[\"" + mermaid_label(shorten_text(label, kLabelBytes)) + "\"]";
    if (*style != '\0') lines_ += std::string(":::") + style;
    lines_ += "\n";
    return id;
  }

  void edge(const std::string& from, std::uint64_t count, const std::string& to) {
    lines_ += "    " + from + " -->|" + std::to_string(count) + "| " + to + "\n";
  }

  void plain_edge(const std::string& from, const std::string& to) {
    lines_ += "    " + from + " --- " + to + "\n";
  }

  // A dashed arrow: a test reached through a chain of calls.
  void chained_edge(const std::string& from, const std::string& to) {
    lines_ += "    " + from + " -.-> " + to + "\n";
  }

  bool full() const { return nodes_ >= kGraphNodes; }
  std::string& lines() { return lines_; }

 private:
  std::size_t nodes_ = 0;
  std::string lines_;
};

// The sites of one item, in the subgraph `symbol` opened; returns how many were not drawn.
std::uint64_t draw_item(Graph& graph, const ReportItem& item, const std::string& symbol) {
  std::uint64_t not_drawn = 0;
  std::map<std::string, std::string> caller_ids;  // label -> node id, for chained tests
  for (const PreviewSite& site : item.origin.caller_sites) {
    const std::string caller = graph.node(site.label, 'c', site.changed ? "inside" : "");
    if (caller.empty()) {
      ++not_drawn;
      continue;
    }
    caller_ids.emplace(site.label, caller);
    graph.edge(symbol, site.count, caller);
  }
  for (const PreviewSite& site : item.origin.test_sites) {
    const std::string test = graph.node(site.label, 't', "test");
    if (test.empty()) {
      ++not_drawn;
      continue;
    }
    if (!site.chained) {
      graph.edge(symbol, site.count, test);
      continue;
    }
    // A chained test hangs off the first caller on its chain when that caller is drawn.
    const auto via = caller_ids.find(site.via);
    graph.chained_edge(via != caller_ids.end() ? via->second : symbol, test);
  }
  const std::uint64_t cut = item.origin.caller_labels + item.origin.test_labels -
                            item.origin.caller_sites.size() - item.origin.test_sites.size();
  if (cut > 0) {
    const std::string more =
        graph.node(std::string(1, '+').append(std::to_string(cut)).append(" more"), 'm', "more");
    if (more.empty()) {
      not_drawn += cut;
    } else {
      graph.plain_edge(symbol, more);
    }
  }
  return not_drawn;
}

}  // namespace

std::string blast_radius_graph(const AnalysisReport& report) {
  if (report.inspect.empty()) return "";
  Graph graph;
  std::uint64_t not_drawn = 0;
  std::size_t subgraphs = 0;
  const std::size_t items = std::min(report.inspect.size(), kGraphItems);
  for (std::size_t i = 0; i < items; ++i) {
    const ReportItem& item = report.inspect[i];
    if (graph.full()) {
      not_drawn += 1 + item.origin.caller_sites.size() + item.origin.test_sites.size();
      continue;
    }
    // Subgraphs are stacked top to bottom by links that are not drawn; inside one, the
    // symbol's edges run left to right.
    if (subgraphs > 0) {
      graph.lines() +=
          "  g" + std::to_string(subgraphs - 1) + " ~~~ g" + std::to_string(subgraphs) + "\n";
    }
    graph.lines() +=
        "  subgraph g" + std::to_string(subgraphs) + "[\"" +
        mermaid_label(shorten_text(std::to_string(i + 1) + ". " + item.symbol, kLabelBytes)) +
        "\"]\n    direction LR\n";
    ++subgraphs;
    const std::string symbol = graph.node(item.symbol, 's', "changed");
    not_drawn += draw_item(graph, item, symbol);
    graph.lines() += "  end\n";
  }
  if (report.inspect.size() > items) {
    not_drawn += report.inspect.size() - items;
  }

  std::string out = "flowchart TB\n";
  out += "  classDef changed fill:#fde2e1,stroke:#b03a2e,color:#000\n";
  out += "  classDef inside fill:#f2f2f2,stroke:#888,stroke-dasharray:4 3,color:#333\n";
  out += "  classDef test fill:#e3effd,stroke:#1f5fa8,color:#000\n";
  out += "  classDef more fill:#f2f2f2,stroke:#888,color:#333\n";
  out += graph.lines();
  if (not_drawn > 0) {
    out +=
        "  n0[\"" +
        mermaid_label(std::string(1, '+').append(std::to_string(not_drawn)).append(" not drawn")) +
        "\"]:::more\n";
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace velquorin
