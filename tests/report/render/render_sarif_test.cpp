// SARIF rendering: the driver and its rules, one result per item with location, fingerprint
// and related locations.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/version.hpp"
#include "report/render.hpp"
#include "report/render/report_samples.hpp"

namespace velquorin {
namespace {

using Json = nlohmann::json;

TEST(RenderSarif, DriverRulesAndResults) {
  const Json log = Json::parse(render_sarif(samples::located_report()));
  EXPECT_EQ(log["version"], "2.1.0");
  ASSERT_EQ(log["runs"].size(), 1u);
  const Json& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "velquorin");
  EXPECT_EQ(run["tool"]["driver"]["version"], program_version());
  const Json& rules = run["tool"]["driver"]["rules"];
  // Indices 0 to 7 are signals with weights; 8 to 12 are change kinds, which carry no weight
  // property.
  ASSERT_EQ(rules.size(), 13u);  // eight signals, five change kinds
  EXPECT_EQ(rules[4]["id"], "signature-changed-with-unchanged-callers");
  EXPECT_EQ(rules[4]["properties"]["weight"], 50);
  EXPECT_EQ(rules[4]["defaultConfiguration"]["level"], "warning");
  // Each rule has its own level: rule 4 is a warning, rule 3 only a note.
  EXPECT_EQ(rules[3]["defaultConfiguration"]["level"], "note");
  EXPECT_EQ(rules[12]["id"], "change-signature-changed");
  EXPECT_FALSE(rules[12]["properties"].contains("weight"));

  const Json& results = run["results"];
  ASSERT_EQ(results.size(), 2u);
  const Json& first = results[0];
  EXPECT_EQ(first["ruleId"], "signature-changed-with-unchanged-callers");
  // ruleIndex must point at the matching entry of the driver's rules array.
  EXPECT_EQ(first["ruleIndex"], 4);
  EXPECT_EQ(first["level"], "warning");
  EXPECT_EQ(first["message"]["text"],
            "pkg/service.py::Service.handle: public signature, type annotations, implementation; "
            "strongest signal: signature changed with unchanged callers.");
  // The URI is the repository-relative raw_path, resolved against the %SRCROOT% base.
  const Json& physical = first["locations"][0]["physicalLocation"];
  EXPECT_EQ(physical["artifactLocation"]["uri"], "pkg/service.py");
  EXPECT_EQ(physical["artifactLocation"]["uriBaseId"], "%SRCROOT%");
  EXPECT_EQ(physical["region"]["startLine"], 10);
  EXPECT_EQ(physical["region"]["endLine"], 24);
  // The logical location uses qualified_name, without the path prefix of symbol.
  EXPECT_EQ(first["locations"][0]["logicalLocations"][0]["fullyQualifiedName"], "Service.handle");
  const Json& related = first["relatedLocations"];
  // Three related locations: the two caller sites followed by the one test site, each with an id
  // equal to its index.
  ASSERT_EQ(related.size(), 3u);
  EXPECT_EQ(related[1]["message"]["text"], "caller pkg/cli.py::main (3 callsites)");
  EXPECT_EQ(related[1]["physicalLocation"]["region"]["startLine"], 30);
  EXPECT_EQ(related[2]["id"], 2);
  EXPECT_EQ(results[1]["ruleId"], "public-symbol-deleted");
  // An item with no sites leaves out the key instead of writing an empty array.
  EXPECT_FALSE(results[1].contains("relatedLocations"));
}

TEST(RenderSarif, FingerprintFollowsPathAndNameNotLines) {
  AnalysisReport report = samples::located_report();
  const auto fingerprint = [&] {
    return Json::parse(render_sarif(
        report))["runs"][0]["results"][0]["partialFingerprints"]["velquorinSymbol/v1"]
        .get<std::string>();
  };
  const std::string original = fingerprint();
  EXPECT_EQ(original.size(), 64u);
  // Moving the symbol must not change its fingerprint, so results stay matched across edits above
  // it.
  report.inspect[0].origin.start_line = 50;
  report.inspect[0].origin.end_line = 70;
  EXPECT_EQ(fingerprint(), original);
  report.inspect[0].origin.qualified_name = "Service.other";
  EXPECT_NE(fingerprint(), original);
}

TEST(RenderSarif, OddPathsBecomeExactUris) {
  AnalysisReport report = samples::located_report();
  // The path mixes a space, multi-byte UTF-8, '#', '?', a line break and a byte that is not valid
  // UTF-8.
  report.inspect[0].origin.raw_path = "dir \xC3\xBC/a#b?\n\xFF.py";
  const Json log = Json::parse(render_sarif(report));
  EXPECT_EQ(
      log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
      "dir%20%C3%BC/a%23b%3F%0A%FF.py");
  // A report with only a note still writes an empty results array.
  EXPECT_TRUE(Json::parse(render_sarif(samples::smallest_report()))["runs"][0]["results"].empty());
}

}  // namespace
}  // namespace velquorin
