// Runs the pre-commit hook of .pre-commit-hooks.yaml the way pre-commit does (entry plus args,
// no file names, the velquorin on PATH) in a temporary repository.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_shell;
using testing::run_velquorin;
using testing::shell_quote;
using testing::TempRepo;

// Reads the hook named by the second argument with Debian's Python, checks the settings a
// report hook relies on (velquorin-wheel gets the program through language: python, the other
// from PATH), and prints its command line, shell-quoted: entry split like a shell would, then
// its args, or the args given after the hook's name in place of them (as a user's `args:`
// would).
constexpr const char* kHookCommand = R"py(
import shlex, sys, yaml
hooks = yaml.safe_load(open(sys.argv[1]))
hook = [h for h in hooks if h["id"] == sys.argv[2]][0]
language = "python" if sys.argv[2] == "velquorin-wheel" else "system"
want = {"language": language, "pass_filenames": False, "always_run": True, "verbose": True}
for key, value in want.items():
    if hook.get(key) != value:
        sys.exit("hook %s is %r, not %r" % (key, hook.get(key), value))
args = sys.argv[3:] if len(sys.argv) > 3 else hook.get("args", [])
print(" ".join(shlex.quote(word) for word in shlex.split(hook["entry"]) + args))
)py";

class PreCommitHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/app.py", "def run():\n    return 1\n");
    repo.commit("base");
    repo.git("branch develop");
    repo.write("pkg/app.py", "def run():\n    return 1\n\n\ndef committed():\n    return 2\n");
    repo.commit("on main");
    // The staged state that a commit would record, left uncommitted.
    repo.write("pkg/app.py",
               "def run(strict):\n    return 1\n\n\ndef committed():\n    return 2\n\n\n"
               "def staged():\n    return 3\n");
    repo.git("add -A");
  }

  // The command line of the hook `id`, with `args` replacing the hook's own when given.
  std::string hook_command(const std::string& args = "", const std::string& id = "velquorin") {
    const auto hooks = std::filesystem::path(VELQUORIN_SOURCE_DIR) / ".pre-commit-hooks.yaml";
    auto printed = run_shell(repo.dir(), "/usr/bin/python3 -c " + shell_quote(kHookCommand) + " " +
                                             shell_quote(hooks.string()) + " " + id + " " + args);
    EXPECT_EQ(printed.status, 0) << printed.err;
    if (!printed.out.empty() && printed.out.back() == '\n') printed.out.pop_back();
    return printed.out;
  }

  // Runs `command` in the repository with the built velquorin first on PATH.
  testing::CommandOutput run_hook(const std::string& command) {
    const auto bin = std::filesystem::path(VELQUORIN_BINARY).parent_path();
    return run_shell(repo.dir(), "PATH=" + shell_quote(bin.string()) + ":\"$PATH\" " + command);
  }

  TempRepo repo;
};

TEST_F(PreCommitHookTest, ReportsTheWorkingTreeAgainstMain) {
  const std::string command = hook_command();
  // No base is named: the settings or base discovery choose it.
  EXPECT_EQ(command, "velquorin --head :worktree --resolution project");
  const auto hook = run_hook(command);
  EXPECT_EQ(hook.status, 0) << hook.err;
  EXPECT_EQ(hook.err, "");
  // Only what is not on main yet: the staged function and the new parameter.
  EXPECT_NE(hook.out.find("symbol: pkg/app.py::staged\n"), std::string::npos) << hook.out;
  EXPECT_NE(hook.out.find("symbol: pkg/app.py::run\n"), std::string::npos) << hook.out;
  EXPECT_EQ(hook.out.find("committed"), std::string::npos) << hook.out;
  EXPECT_EQ(hook.out, run_velquorin(repo.dir(), {"main", "--resolution", "project"}).out);
}

TEST_F(PreCommitHookTest, WheelHookRunsTheSameCommand) {
  EXPECT_EQ(hook_command("", "velquorin-wheel"), hook_command());
}

TEST_F(PreCommitHookTest, RepositoryWithoutMainUsesItsDefaultBranch) {
  repo.git("branch -m main master");
  const auto hook = run_hook(hook_command());
  EXPECT_EQ(hook.status, 0) << hook.err;
  EXPECT_EQ(hook.err, "");
  EXPECT_NE(hook.out.find("symbol: pkg/app.py::staged\n"), std::string::npos) << hook.out;
  EXPECT_EQ(hook.out, run_velquorin(repo.dir(), {"master", "--resolution", "project"}).out);
}

TEST_F(PreCommitHookTest, ArgsChooseAnotherBaseAndOptions) {
  const auto hook = run_hook(hook_command("--detail verbose develop"));
  EXPECT_EQ(hook.status, 0) << hook.err;
  EXPECT_NE(hook.out.find("symbol: pkg/app.py::committed\n"), std::string::npos) << hook.out;
  EXPECT_EQ(
      hook.out,
      run_velquorin(repo.dir(), {"--detail", "verbose", "develop", "--resolution", "project"}).out);
}

}  // namespace
}  // namespace velquorin
