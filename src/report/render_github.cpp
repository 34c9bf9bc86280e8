// GitHub Actions workflow commands: one annotation per shown report item, at the symbol's
// file and lines, escaped so that no path or name can end the command or add another.
#include "report/render.hpp"
#include "report/review_rules.hpp"

namespace velquorin {

namespace {

// A command's message: percent, CR and LF are encoded.
std::string escape_data(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// A property value: as a message, plus ":" and ",", which end a property.
std::string escape_property(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : escape_data(text)) {
    if (c == ':') {
      out += "%3A";
    } else if (c == ',') {
      out += "%2C";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string render_github(const AnalysisReport& report) {
  std::string out;
  for (const ReportItem& item : report.inspect) {
    const ItemOrigin& origin = item.origin;
    const ReviewRule& rule = review_rules()[item_rule_index(origin)];
    out += rule.severity == Severity::warning ? "::warning " : "::notice ";
    out += "file=" + escape_property(origin.path);
    if (origin.start_line > 0) {
      out += ",line=" + std::to_string(origin.start_line);
      if (origin.end_line >= origin.start_line) {
        out += ",endLine=" + std::to_string(origin.end_line);
      }
    }
    out += ",title=" + escape_property("velquorin: " + rule.short_text);
    out += "::" + escape_data(item_sentence(item)) + "\n";
  }
  // The printed report ends with one more line break; without items it is the only output.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace velquorin
