// Compact one-line form of a declaration header, as shown in an item's signature block.
#include <string>
#include <string_view>

#include "core/text.hpp"
#include "report/report_item.hpp"

namespace velquorin {

std::string compact_signature(std::string_view signature_text) {
  std::string_view text = trim_ws(signature_text);
  while (!text.empty() && text.back() == ':')
    text.remove_suffix(1);
  text = trim_ws(text);

  // The keyword test runs on the header as written, before whitespace is collapsed.
  std::string head;
  if (text.size() >= 10 && starts_with(text, "async def ")) {
    head = "async " + std::string(text.substr(10));
  } else if (starts_with(text, "def ")) {
    head = std::string(text.substr(4));
  } else {
    head = std::string(text);
  }

  std::string out = normalize_ws(head);
  out = replace_all(out, "( ", "(");
  out = replace_all(out, ", )", ")");
  out = replace_all(out, ",)", ")");
  out = replace_all(out, " )", ")");
  out = replace_all(out, " ,", ",");
  return out;
}

}  // namespace velquorin
