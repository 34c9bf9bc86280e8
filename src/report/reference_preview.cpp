// Short counted previews of the call sites that reach a changed symbol. Hits that share a path
// text and a caller text (or a line) are counted together first, so each readable path and
// caller is made once however many hits name it, and only the labels shown are spelt out.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text.hpp"
#include "report/report_item.hpp"

namespace velquorin {

namespace {

// A label "path::caller" or "path:line" held as its readable path and the rest, with the
// number of hits that give it.
struct Label {
  std::string_view path;
  const std::string* caller_rest = nullptr;  // "::caller"; null for a label without caller
  std::string line_rest;                     // ":line" of a label without caller
  std::uint64_t count = 0;
  const ReferenceHit* first = nullptr;  // the hit with the smallest line

  std::string_view rest() const { return caller_rest ? *caller_rest : line_rest; }
};

// Bytewise three-way comparison of a1 + a2 with b1 + b2, as std::string would order the
// joined texts, without joining them. The same first text is skipped without reading it.
int compare_joined(std::string_view a1, std::string_view a2, std::string_view b1,
                   std::string_view b2) {
  if (a1.data() == b1.data() && a1.size() == b1.size()) return a2.compare(b2);
  while (true) {
    if (a1.empty()) std::swap(a1, a2);
    if (b1.empty()) std::swap(b1, b2);
    if (a1.empty() || b1.empty()) return a1.empty() ? (b1.empty() ? 0 : -1) : 1;
    const std::size_t n = std::min(a1.size(), b1.size());
    if (const int c = a1.substr(0, n).compare(b1.substr(0, n)); c != 0) return c;
    a1.remove_prefix(n);
    b1.remove_prefix(n);
  }
}

struct HitKey {
  const void* path;
  const void* caller;  // null without caller
  std::uint64_t line;  // 0 with a caller
  bool has_caller;
  bool operator==(const HitKey&) const = default;
};

struct HitKeyHash {
  std::size_t operator()(const HitKey& key) const {
    std::size_t h = std::hash<const void*>{}(key.path);
    h = h * 31 + std::hash<const void*>{}(key.caller);
    return h * 31 + std::hash<std::uint64_t>{}(key.line * 2 + key.has_caller);
  }
};

}  // namespace

PreviewSites preview_reference_sites(const std::vector<ReferenceHit>& hits, bool in_changed_file,
                                     DetailLevel detail, std::uint64_t caller_preview_limit) {
  // Readable texts by the identity of the shared text they come from.
  std::unordered_map<const void*, std::string> paths;
  std::unordered_map<const void*, std::string> callers;
  std::unordered_map<HitKey, std::size_t, HitKeyHash> positions;
  std::vector<Label> labels;
  for (const ReferenceHit& hit : hits) {
    const bool call = hit.reference_kind == ReferenceKind::call ||
                      hit.reference_kind == ReferenceKind::attribute_call;
    if (!call || hit.in_changed_file != in_changed_file) continue;
    const HitKey key{hit.path.identity(), hit.caller ? hit.caller->identity() : nullptr,
                     hit.caller ? 0 : hit.line, hit.caller.has_value()};
    const auto [at, inserted] = positions.try_emplace(key, labels.size());
    if (inserted) {
      Label& label = labels.emplace_back();
      auto [path, new_path] = paths.try_emplace(key.path);
      if (new_path) path->second = decode_utf8_lossy(hit.path);
      label.path = path->second;
      if (hit.caller) {
        auto [caller, new_caller] = callers.try_emplace(key.caller);
        if (new_caller) caller->second.append("::").append(decode_utf8_lossy(*hit.caller));
        label.caller_rest = &caller->second;
      } else {
        label.line_rest.append(":").append(std::to_string(hit.line));
      }
    }
    Label& label = labels[at->second];
    ++label.count;
    if (label.first == nullptr || hit.line < label.first->line) label.first = &hit;
  }
  // Bytewise label order; equal labels from distinct texts count as one.
  const auto order = [](const Label& a, const Label& b) {
    return compare_joined(a.path, a.rest(), b.path, b.rest());
  };
  std::sort(labels.begin(), labels.end(),
            [&](const Label& a, const Label& b) { return order(a, b) < 0; });
  std::vector<const Label*> distinct;
  std::vector<std::uint64_t> counts;
  std::vector<const ReferenceHit*> firsts;
  for (const Label& label : labels) {
    if (!distinct.empty() && order(*distinct.back(), label) == 0) {
      counts.back() += label.count;
      if (label.first->line < firsts.back()->line) firsts.back() = label.first;
    } else {
      distinct.push_back(&label);
      counts.push_back(label.count);
      firsts.push_back(label.first);
    }
  }

  PreviewSites out;
  out.total = distinct.size();
  const bool cut = detail != DetailLevel::full && distinct.size() > caller_preview_limit;
  const std::size_t keep = cut ? caller_preview_limit : distinct.size();
  out.shown.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) {
    PreviewSite site;
    site.label.reserve(distinct[i]->path.size() + distinct[i]->rest().size());
    site.label.append(distinct[i]->path).append(distinct[i]->rest());
    site.raw_path = std::string(firsts[i]->path);
    site.line = firsts[i]->line;
    site.count = counts[i];
    out.shown.push_back(std::move(site));
  }
  return out;
}

PreviewSites chained_test_sites(const ChainedTests& tests, bool in_changed_file, DetailLevel detail,
                                std::uint64_t caller_preview_limit) {
  PreviewSites out;
  for (const ChainedTest& entry : tests.transitive) {
    const ChainedTestName& test = tests.test(entry);
    if (test.in_changed_file != in_changed_file) continue;
    ++out.total;
    if (detail != DetailLevel::full && out.shown.size() >= caller_preview_limit) continue;
    const ChainedTestName& via = tests.via(entry);
    PreviewSite& site = out.shown.emplace_back();
    site.label = decode_utf8_lossy(test.path) + "::" + decode_utf8_lossy(test.qualified_name);
    site.raw_path = test.path;
    site.line = test.line;
    site.count = 1;
    site.chained = true;
    site.via = decode_utf8_lossy(via.path) + "::" + decode_utf8_lossy(via.qualified_name);
  }
  return out;
}

std::string preview_text(const PreviewSite& site) {
  if (site.chained) return site.label + " (via " + site.via + ")";
  std::string text;
  text.reserve(site.label.size() + 20);
  text.append(site.label)
      .append(" (")
      .append(std::to_string(site.count))
      .append(site.count == 1 ? " callsite)" : " callsites)");
  return text;
}

std::vector<std::string> preview_texts(const PreviewSites& sites) {
  std::vector<std::string> out;
  out.reserve(sites.shown.size() + 1);
  for (const PreviewSite& site : sites.shown)
    out.push_back(preview_text(site));
  if (sites.shown.size() < sites.total) {
    std::string more(1, '+');
    more.append(std::to_string(sites.total - sites.shown.size())).append(" more");
    out.push_back(std::move(more));
  }
  return out;
}

std::vector<std::string> preview_references(const std::vector<ReferenceHit>& hits,
                                            bool in_changed_file, DetailLevel detail,
                                            std::uint64_t caller_preview_limit) {
  return preview_texts(
      preview_reference_sites(hits, in_changed_file, detail, caller_preview_limit));
}

}  // namespace velquorin
