// Checks the example GitHub Actions workflow: it loads as YAML, checks out full history (the
// report compares BASE...HEAD, so the merge base must be in the clone), and every script it
// runs from the velquorin checkout exists and is executable.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_shell;
using testing::shell_quote;

// Prints "depth <fetch-depth of the first checkout>", then each velquorin script a step runs.
constexpr const char* kWorkflowFacts = R"py(
import re, sys, yaml
workflow = yaml.safe_load(open(sys.argv[1]))
steps = workflow["jobs"]["report"]["steps"]
checkout = [s for s in steps if str(s.get("uses", "")).startswith("actions/checkout")][0]
print("depth", checkout["with"]["fetch-depth"])
for step in steps:
    for script in re.findall(r"\.velquorin/(scripts/[\w.-]+)", step.get("run", "")):
        print(script)
)py";

TEST(GithubWorkflow, FullHistoryAndScriptsThatExist) {
  const std::filesystem::path source(VELQUORIN_SOURCE_DIR);
  const auto facts =
      run_shell(source, "/usr/bin/python3 -c " + shell_quote(kWorkflowFacts) + " " +
                            shell_quote((source / "docs/ci/github-workflow.yml").string()));
  ASSERT_EQ(facts.status, 0) << facts.err;
  ASSERT_EQ(facts.out.rfind("depth 0\n", 0), 0u) << facts.out;
  EXPECT_NE(facts.out.find("scripts/ci-report.sh\n"), std::string::npos) << facts.out;
  std::size_t start = facts.out.find('\n') + 1;
  while (start < facts.out.size()) {
    const std::size_t end = facts.out.find('\n', start);
    const std::filesystem::path script = source / facts.out.substr(start, end - start);
    EXPECT_TRUE(std::filesystem::is_regular_file(script)) << script;
    EXPECT_NE(std::filesystem::status(script).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none)
        << script;
    start = end + 1;
  }
}

}  // namespace
}  // namespace velquorin
