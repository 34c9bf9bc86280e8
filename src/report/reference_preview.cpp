// Short counted previews of the call sites that reach a changed symbol.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "report/report_item.hpp"

namespace velquorin {

namespace {

std::string hit_label(const ReferenceHit& hit) {
  std::string label = decode_utf8_lossy(hit.path);
  if (hit.caller) {
    label += "::";
    label += decode_utf8_lossy(*hit.caller);
  } else {
    label += ":";
    label += std::to_string(hit.line);
  }
  return label;
}

}  // namespace

std::vector<std::string> preview_references(const std::vector<ReferenceHit>& hits,
                                            bool in_changed_file, DetailLevel detail,
                                            std::uint64_t caller_preview_limit) {
  // std::string's ordering is bytewise, so the map yields the labels in display order.
  std::map<std::string, std::uint64_t> counts;
  for (const ReferenceHit& hit : hits) {
    const bool call = hit.reference_kind == ReferenceKind::call ||
                      hit.reference_kind == ReferenceKind::attribute_call;
    if (!call || hit.in_changed_file != in_changed_file) continue;
    ++counts[hit_label(hit)];
  }

  std::vector<std::string> out;
  const bool cut = detail != DetailLevel::full && counts.size() > caller_preview_limit;
  const std::uint64_t keep = cut ? caller_preview_limit : counts.size();
  for (const auto& [label, count] : counts) {
    if (out.size() == keep) break;
    out.push_back(label + " (" + std::to_string(count) +
                  (count == 1 ? " callsite)" : " callsites)"));
  }
  if (cut) {
    std::string more(1, '+');
    more.append(std::to_string(counts.size() - keep)).append(" more");
    out.push_back(std::move(more));
  }
  return out;
}

}  // namespace velquorin
