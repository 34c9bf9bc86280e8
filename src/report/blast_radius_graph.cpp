// Mermaid flowchart of changed symbols, their callers and their tests. Node ids are made
// here (s0, c1, t2, ...); names only ever appear escaped inside quoted labels.
#include "report/blast_radius_graph.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "report/markdown_text.hpp"

namespace velquorin {

namespace {

constexpr std::size_t kLabelBytes = 80;

class Graph {
 public:
  // The node drawn for `key`, made with `label`, `prefix` and `style` the first time; empty
  // when the node bound is reached.
  std::string node(const std::string& key, const std::string& label, char prefix,
                   const char* style) {
    if (const auto found = ids_.find(key); found != ids_.end()) {
      // A caller that is itself a shown change is drawn as one.
      if (std::string_view(style) == "changed" && changed_.insert(found->second).second) {
        lines_ += "  class " + found->second + " changed\n";
      }
      return found->second;
    }
    if (std::string_view(style) == "changed") changed_.insert(prefix + std::to_string(ids_.size()));
    if (ids_.size() >= kGraphNodes) return "";
    std::string id = prefix + std::to_string(ids_.size());
    ids_.emplace(key, id);
    lines_ += "  " + id + "[\"" + mermaid_label(shorten_text(label, kLabelBytes)) + "\"]";
    if (*style != '\0') lines_ += std::string(":::") + style;
    lines_ += "\n";
    return id;
  }

  void edge(const std::string& from, const char* arrow, std::uint64_t count,
            const std::string& to) {
    lines_ += "  " + from + " " + arrow + "|" + std::to_string(count) + "| " + to + "\n";
  }

  void plain_edge(const std::string& from, const char* arrow, const std::string& to) {
    lines_ += "  " + from + " " + arrow + " " + to + "\n";
  }

  std::string take() { return std::move(lines_); }

 private:
  std::map<std::string, std::string> ids_;
  std::set<std::string> changed_;  // ids drawn as changed symbols
  std::string lines_;
};

}  // namespace

std::string blast_radius_graph(const AnalysisReport& report) {
  if (report.inspect.empty()) return "";
  Graph graph;
  std::uint64_t not_drawn = 0;
  const std::size_t items = std::min(report.inspect.size(), kGraphItems);
  for (std::size_t i = 0; i < items; ++i) {
    const ReportItem& item = report.inspect[i];
    const std::string symbol = graph.node(item.symbol, item.symbol, 's', "changed");
    if (symbol.empty()) {
      not_drawn += 1 + item.origin.caller_sites.size() + item.origin.test_sites.size();
      continue;
    }
    for (const PreviewSite& site : item.origin.caller_sites) {
      const std::string caller = graph.node(site.label, site.label, 'c', "");
      if (caller.empty()) {
        ++not_drawn;
        continue;
      }
      graph.edge(symbol, "-->", site.count, caller);
    }
    for (const PreviewSite& site : item.origin.test_sites) {
      const std::string test = graph.node(site.label, site.label, 't', "test");
      if (test.empty()) {
        ++not_drawn;
        continue;
      }
      if (!site.chained) {
        graph.edge(symbol, "-.->", site.count, test);
      } else {
        // A chained test hangs off the first caller on its chain.
        const std::string caller = graph.node(site.via, site.via, 'c', "");
        if (caller.empty()) {
          graph.plain_edge(symbol, "-.->", test);
        } else {
          graph.plain_edge(caller, "-.->", test);
        }
      }
    }
    const std::uint64_t cut = item.origin.caller_labels + item.origin.test_labels -
                              item.origin.caller_sites.size() - item.origin.test_sites.size();
    if (cut > 0) {
      // Keyed by the item (after a NUL, which no path holds) so that two items keep two nodes.
      const std::string more =
          graph.node(std::string(1, '\0') + item.symbol,
                     std::string(1, '+').append(std::to_string(cut)).append(" more"), 'm', "more");
      if (more.empty()) {
        not_drawn += cut;
      } else {
        graph.plain_edge(symbol, "-.-", more);
      }
    }
  }
  if (report.inspect.size() > items) {
    not_drawn += report.inspect.size() - items;
  }

  std::string out = "flowchart LR\n";
  out += "  classDef changed fill:#fde2e1,stroke:#b03a2e,color:#000\n";
  out += "  classDef test fill:#e3effd,stroke:#1f5fa8,color:#000\n";
  out += "  classDef more fill:#f2f2f2,stroke:#888,color:#333\n";
  out += graph.take();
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
