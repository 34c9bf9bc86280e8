// Git's environment: the caller's repository-selecting variables are gone, the read-only
// settings are in force over the caller's own, and --repo alone decides the repository.
#include "git/git_environment.hpp"

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "git/git_runner.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::TempRepo;

// Collects the entries as a set, so the order make_git_environment emits them in does not matter.
// It first checks that the pointer array ends in the null terminator an exec-style environment
// array needs, then skips that null while copying.
std::set<std::string> entries_of(const GitEnvironment& environment) {
  EXPECT_EQ(environment.pointers.back(), nullptr);
  std::set<std::string> entries;
  for (char* entry : environment.pointers) {
    if (entry != nullptr) entries.insert(entry);
  }
  return entries;
}

TEST(GitEnvironment, DropsRepositoryVariablesOnly) {
  const char* parent[] = {"PATH=/usr/bin", "GIT_DIR=/other/.git", "GIT_WORK_TREE=/other",
                          "GIT_INDEX_FILE=/x", "GIT_COMMON_DIR=/c", "GIT_OBJECT_DIRECTORY=/o",
                          "GIT_CONFIG_PARAMETERS='core.x'='1'", "GIT_CONFIG_COUNT=9",
                          "GIT_CONFIG_KEY_7=core.hooksPath", "GIT_CONFIG_VALUE_7=/evil",
                          "GIT_OPTIONAL_LOCKS=1",
                          // Names that merely share a prefix with a dropped one stay.
                          "GIT_DIRECTORY=kept", "GIT_CONFIG_GLOBAL=/g", "GIT_CONFIG_NOSYSTEM=1",
                          "GIT_CEILING_DIRECTORIES=/c", "HOME=/h", nullptr};
  // The caller's GIT_CONFIG_COUNT=9 and its KEY_7/VALUE_7 pair do not survive. The expected set
  // holds a count of 5 with indices 0 to 4 only, so the caller's numbered config entries are
  // replaced rather than merged with the runner's.
  const std::set<std::string> entries = entries_of(*make_git_environment(parent));
  const std::set<std::string> expected = {
      "PATH=/usr/bin",
      "GIT_DIRECTORY=kept",
      "GIT_CONFIG_GLOBAL=/g",
      "GIT_CONFIG_NOSYSTEM=1",
      "GIT_CEILING_DIRECTORIES=/c",
      "HOME=/h",
      "GIT_CONFIG_COUNT=5",
      "GIT_CONFIG_KEY_0=core.hooksPath",
      "GIT_CONFIG_VALUE_0=/dev/null",
      "GIT_CONFIG_KEY_1=core.fsmonitor",
      "GIT_CONFIG_VALUE_1=false",
      "GIT_CONFIG_KEY_2=core.splitIndex",
      "GIT_CONFIG_VALUE_2=false",
      "GIT_CONFIG_KEY_3=gc.auto",
      "GIT_CONFIG_VALUE_3=0",
      "GIT_CONFIG_KEY_4=maintenance.auto",
      "GIT_CONFIG_VALUE_4=false",
      "GIT_OPTIONAL_LOCKS=0",
  };
  // Set equality also proves nothing was added beyond the expected entries. For example, there is
  // no GIT_INDEX_FILE when no index path is given, and GIT_OPTIONAL_LOCKS=1 from the parent became
  // 0.
  EXPECT_EQ(entries, expected);

  // Passing an index path adds exactly one entry. The size check shows GIT_INDEX_FILE is the only
  // difference from the set above, and the caller's GIT_INDEX_FILE=/x is still gone.
  const auto with_index = entries_of(*make_git_environment(parent, "/tmp/private/index"));
  EXPECT_EQ(with_index.count("GIT_INDEX_FILE=/tmp/private/index"), 1u);
  EXPECT_EQ(with_index.size(), expected.size() + 1);
}

// Sets the variables for the test's lifetime.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::vector<std::pair<std::string, std::string>> values)
      : values_(std::move(values)) {
    for (const auto& [name, value] : values_)
      ::setenv(name.c_str(), value.c_str(), 1);
  }
  // Unsets rather than restoring earlier values, so a variable the process already had before the
  // test is removed afterwards.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : values_)
      ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

TEST(GitEnvironment, RealGitSeesTheRunnersRepositoryAndSettings) {
  TempRepo repo;
  TempRepo other;
  other.git("config core.hooksPath /other/hooks");
  // GIT_DIR and GIT_WORK_TREE point at `other`, and GIT_CONFIG_PARAMETERS injects core.fsmonitor.
  // `other` also sets its own hooksPath. If any of this reached git, the checks below would see
  // other's top level, /other/hooks or /bin/true.
  const ScopedEnvironment caller({{"GIT_DIR", (other.dir() / ".git").string()},
                                  {"GIT_WORK_TREE", other.dir().string()},
                                  {"GIT_CONFIG_PARAMETERS", "'core.fsmonitor'='/bin/true'"}});
  // Both a runner built for the run and one that builds its environment per call.
  for (const GitRunner& runner : {GitRunner{repo.dir().string()},
                                  GitRunner{repo.dir().string(), make_git_environment(environ)}}) {
    // The second runner built its environment from `environ` after ScopedEnvironment set the
    // variables, so make_git_environment itself must strip them; the first runner is given none.
    auto top = run_git(runner, {"rev-parse", "--show-toplevel"});
    ASSERT_TRUE(top.ok()) << top.error().message;
    EXPECT_EQ(*top, repo.dir().string() + "\n");
    auto hooks = run_git(runner, {"config", "core.hooksPath"});
    ASSERT_TRUE(hooks.ok()) << hooks.error().message;
    // The value comes from the GIT_CONFIG_KEY_0/VALUE_0 pair, which wins over `repo`'s own
    // configuration as well as over the caller's.
    EXPECT_EQ(*hooks, "/dev/null\n");
    auto monitor = run_git(runner, {"config", "core.fsmonitor"});
    ASSERT_TRUE(monitor.ok()) << monitor.error().message;
    EXPECT_EQ(*monitor, "false\n");
  }
}

}  // namespace
}  // namespace velquorin
