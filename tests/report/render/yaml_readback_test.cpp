// Reports read back by other YAML readers: a YAML 1.1 reader (PyYAML, pure and libyaml-based)
// and a YAML 1.2 reader (the npm `yaml` package) must get exactly the data of the JSON report,
// also for texts holding the characters that the two YAML versions read differently.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "report/render.hpp"
#include "report/render/report_samples.hpp"

namespace velquorin {
namespace {

// Standard output of `command` run through the shell; empty when it fails.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : std::string();
}

class YamlReadback : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velquorin-readback-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The report as each reader gets it from the YAML text, rendered as JSON by that reader.
  void expect_readers_agree(const AnalysisReport& report) {
    Result<std::string> yaml = render_yaml(report);
    ASSERT_TRUE(yaml.ok());
    const std::filesystem::path file = dir_ / "report.yaml";
    std::ofstream(file, std::ios::binary) << *yaml << "\n";
    const nlohmann::json expected = nlohmann::json::parse(render_json(report));

    const std::string python =
        "/usr/bin/python3 -c 'import json, sys, yaml\n"
        "text = open(sys.argv[1], encoding=\"utf-8\").read()\n"
        "loader = yaml.CSafeLoader if sys.argv[2] == \"c\" else yaml.SafeLoader\n"
        "print(json.dumps(yaml.load(text, Loader=loader)))' " +
        file.string();
    const std::string node =
        "node -e 'const YAML = require(process.argv[1]);\n"
        "const text = require(\"fs\").readFileSync(process.argv[2], \"utf8\");\n"
        "console.log(JSON.stringify(YAML.parse(text, {version: \"1.2\"})))' " +
        std::string(VELQUORIN_SOURCE_DIR) + "/node_modules/yaml " + file.string();
    for (const std::string& command : {python + " py", python + " c", node}) {
      const std::string out = command_output(command);
      ASSERT_FALSE(out.empty()) << command << "\n" << *yaml;
      EXPECT_EQ(nlohmann::json::parse(out), expected) << command << "\n" << *yaml;
    }
  }

  std::filesystem::path dir_;
};

TEST_F(YamlReadback, UnicodeLineBreaksReadBackExactly) {
  AnalysisReport report = samples::full_report();
  ReportItem& item = report.inspect.front();
  // A file name with each of the three characters, as git may list it.
  item.symbol =
      "pkg/a\xe2\x80\xa8"
      "b.py::handle";
  item.changes = {"x\xc2\x85y", "\xe2\x80\xa9", "  lead\xe2\x80\xa8  trail  ",
                  "two\nlines\xc2\x85"};
  item.unchanged_callers = {"pkg/\xe2\x80\xa9/api.py::route (1 callsite)", "007\xe2\x80\xa8"};
  report.note = "caf\xc3\xa9 \xe2\x80\xa8 last";
  expect_readers_agree(report);
}

TEST_F(YamlReadback, OrdinaryReportReadsBackExactly) {
  expect_readers_agree(samples::full_report());
  expect_readers_agree(samples::smallest_report());
}

}  // namespace
}  // namespace velquorin
