// SARIF 2.1.0 rendering: one run whose results are the shown report items, located at their
// symbols, with the previewed callers and tests as related locations.
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "core/version.hpp"
#include "report/render.hpp"
#include "report/report_item.hpp"
#include "report/review_rules.hpp"
#include "report/uri_path.hpp"

namespace velquorin {

namespace {

using Json = nlohmann::ordered_json;

// Warning rules give SARIF level "warning"; every other severity maps to "note".
const char* level_name(Severity severity) {
  return severity == Severity::warning ? "warning" : "note";
}

// Hex SHA-256 of the symbol's path and qualified name: follows the symbol across pushes
// whatever its lines.
std::string symbol_fingerprint(const ItemOrigin& origin) {
  std::string key = origin.raw_path;
  // A NUL between path and name keeps "a" + "bc" and "ab" + "c" from giving the same digest.
  key.push_back('\0');
  key += origin.qualified_name;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // SHA-256 fills 32 bytes of digest, so the fingerprint is 64 lowercase hex characters; lines
  // play no part, so moving the symbol keeps it.
  EVP_Digest(key.data(), key.size(), digest, &size, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  return hex;
}

Json physical_location(const std::string& raw_path, std::uint64_t start, std::uint64_t end) {
  Json artifact = Json::object();
  artifact["uri"] = uri_path(raw_path);
  // Paths are relative to %SRCROOT%, which render_sarif declares under originalUriBaseIds.
  artifact["uriBaseId"] = "%SRCROOT%";
  Json physical = Json::object();
  physical["artifactLocation"] = std::move(artifact);
  // A start line of 0 leaves out the region, giving a file-only location; endLine is added only
  // when it does not precede the start.
  if (start > 0) {
    Json region = Json::object();
    region["startLine"] = start;
    if (end >= start) region["endLine"] = end;
    physical["region"] = std::move(region);
  }
  return physical;
}

const char* logical_kind(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::function:
      return "function";
    case SymbolKind::method:
      return "member";
    case SymbolKind::class_:
      return "type";
  }
  // Reached only for a value outside the listed kinds, which is then reported as a function.
  return "function";
}

Json text_message(std::string text) {
  Json message = Json::object();
  message["text"] = std::move(text);
  return message;
}

Json rule_json(const ReviewRule& rule) {
  Json json = Json::object();
  json["id"] = rule.id;
  json["name"] = rule.name;
  json["shortDescription"] = text_message(rule.short_text);
  json["fullDescription"] = text_message(rule.full_text);
  Json configuration = Json::object();
  configuration["level"] = level_name(rule.severity);
  json["defaultConfiguration"] = std::move(configuration);
  Json properties = Json::object();
  if (rule.weight) properties["weight"] = *rule.weight;
  // A rule with a weight is tagged as a review signal, and one without a weight as a change kind.
  properties["tags"] = Json::array({rule.weight ? "review-signal" : "change-kind"});
  json["properties"] = std::move(properties);
  return json;
}

Json result_json(const ReportItem& item) {
  const ItemOrigin& origin = item.origin;
  // ruleIndex points into the rules array, which render_sarif fills from review_rules() in the
  // same order, so index and id name the same rule.
  const std::size_t rule_index = item_rule_index(origin);
  const ReviewRule& rule = review_rules()[rule_index];
  Json result = Json::object();
  result["ruleId"] = rule.id;
  result["ruleIndex"] = rule_index;
  result["level"] = level_name(rule.severity);
  result["message"] = text_message(item_sentence(item));
  Json location = Json::object();
  location["physicalLocation"] =
      physical_location(origin.raw_path, origin.start_line, origin.end_line);
  Json logical = Json::object();
  logical["fullyQualifiedName"] = origin.qualified_name;
  logical["kind"] = logical_kind(origin.symbol_kind);
  location["logicalLocations"] = Json::array({std::move(logical)});
  result["locations"] = Json::array({std::move(location)});
  Json fingerprints = Json::object();
  fingerprints["velquorinSymbol/v1"] = symbol_fingerprint(origin);
  result["partialFingerprints"] = std::move(fingerprints);

  Json related = Json::array();
  // One counter runs across callers and tests, so related location ids are unique within the
  // result: with 2 callers and 1 test they are 0, 1 and 2.
  std::uint64_t id = 0;
  const auto add_sites = [&](const std::vector<PreviewSite>& sites, const char* role) {
    for (const PreviewSite& site : sites) {
      Json entry = Json::object();
      entry["id"] = id++;
      // A preview site names one line, used as both the start and the end of its region.
      entry["physicalLocation"] = physical_location(site.raw_path, site.line, site.line);
      // Example message: "caller a.py::f (2 callsites)", the role followed by preview_text.
      entry["message"] = text_message(std::string(role) + " " + preview_text(site));
      related.push_back(std::move(entry));
    }
  };
  add_sites(origin.caller_sites, "caller");
  add_sites(origin.test_sites, "test");
  // Left out entirely when no caller or test site is previewed, instead of an empty array.
  if (!related.empty()) result["relatedLocations"] = std::move(related);

  Json properties = Json::object();
  properties["symbol"] = item.symbol;
  Json signals = Json::array();
  for (ReviewSignal signal : origin.signals)
    signals.push_back(review_signal_name(signal));
  properties["signals"] = std::move(signals);
  Json kinds = Json::array();
  for (ChangeKind kind : origin.kinds)
    kinds.push_back(change_kind_name(kind));
  properties["changeKinds"] = std::move(kinds);
  result["properties"] = std::move(properties);
  return result;
}

}  // namespace

// ordered_json keeps keys in insertion order, so the log prints them as built here.
std::string render_sarif(const AnalysisReport& report) {
  Json driver = Json::object();
  driver["name"] = "velquorin";
  // The same program version fills both version and semanticVersion.
  driver["version"] = program_version();
  driver["semanticVersion"] = program_version();
  Json rules = Json::array();
  for (const ReviewRule& rule : review_rules())
    rules.push_back(rule_json(rule));
  driver["rules"] = std::move(rules);
  Json tool = Json::object();
  tool["driver"] = std::move(driver);

  Json results = Json::array();
  // Results follow the order of report.inspect, one per shown item.
  for (const ReportItem& item : report.inspect)
    results.push_back(result_json(item));

  Json run = Json::object();
  run["tool"] = std::move(tool);
  Json base = Json::object();
  base["description"] = text_message("The root of the analysed repository.");
  Json bases = Json::object();
  bases["%SRCROOT%"] = std::move(base);
  run["originalUriBaseIds"] = std::move(bases);
  run["results"] = std::move(results);
  run["columnKind"] = "unicodeCodePoints";
  Json properties = Json::object();
  properties["detail"] = detail_level_name(report.detail);
  properties["changedFiles"] = report.scope.changed_files;
  properties["changedSymbols"] = report.scope.changed_symbols;
  properties["changedTestFiles"] = report.scope.changed_test_files;
  // Optional run properties appear only when the report holds them.
  if (report.parse_errors) properties["parseErrorFiles"] = report.parse_errors->files;
  if (report.note) properties["note"] = *report.note;
  if (report.omitted) {
    properties["omittedSymbolChanges"] = report.omitted->symbol_changes;
    properties["omittedHint"] = report.omitted->hint;
  }
  run["properties"] = std::move(properties);

  Json log = Json::object();
  log["$schema"] = "https://json.schemastore.org/sarif-2.1.0.json";
  log["version"] = "2.1.0";
  log["runs"] = Json::array({std::move(run)});
  // Two-space indentation like render_json; invalid UTF-8 becomes U+FFFD instead of making dump
  // throw.
  return log.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace velquorin
