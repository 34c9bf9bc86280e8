// Runs from inside a work tree: from a subfolder, or with --repo naming one, the run works at
// the top level and its report equals the top-level run byte for byte in both modes; outside
// a repository it ends with git's one line.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_shell;
using testing::run_velquorin;
using testing::TempRepo;

namespace fs = std::filesystem;

// The fixture builds a base and a head commit, the head changing the signature of slug and adding
// pkg/sub/extra.py, then leaves a staged edit to app.py and untracked tests/test_new.py and
// docs/notes.txt on top, so working-tree runs differ from commit runs.
class SubfolderRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/util.py", "def slug(text):\n    return text\n\n\ndef keep():\n    return 1\n");
    repo.write("pkg/app.py", "from pkg.util import slug\n\n\ndef main():\n    return slug('a')\n");
    repo.write("tests/test_util.py",
               "from pkg.util import slug\n\n\ndef test_slug():\n    assert slug('a')\n");
    repo.commit("base");
    repo.write("pkg/util.py",
               "def slug(text, sep='-'):\n    if sep:\n        return text\n    return text\n");
    // Besides being a new source, this creates the pkg/sub folder that one of the places starts
    // from.
    repo.write("pkg/sub/extra.py", "def extra():\n    return 2\n");
    repo.commit("head");
    // Working-tree changes on top: staged, unstaged and untracked.
    repo.write("pkg/app.py", "from pkg.util import slug\n\n\ndef main(x):\n    return slug(x)\n");
    repo.write("tests/test_new.py",
               "from pkg.app import main\n\n\ndef test_main():\n    main(1)\n");
    repo.git("add pkg/app.py");
    // A non-Python file whose only role is to give the docs folder to run from.
    repo.write("docs/notes.txt", "notes\n");
  }
  TempRepo repo;
};

TEST_F(SubfolderRuns, ReportEqualsTheTopLevelRunInBothModes) {
  // Commit range with full detail, working tree against HEAD~1, and the commit range as JSON with
  // no limit on items.
  const std::vector<std::vector<std::string>> modes = {
      {"HEAD~1..HEAD", "--detail", "full"},
      {"HEAD~1", "--detail", "full"},
      {"HEAD~1..HEAD", "--json", "--limit", "all"},
  };
  const std::string top = repo.dir().string();
  struct Place {
    fs::path cwd;
    std::vector<std::string> repo_args;
  };
  // Three subfolders without --repo, then --repo given relative to the current folder (pkg from
  // the top, sub/ with a trailing slash from pkg), then an absolute --repo from a folder outside
  // the repository.
  const Place places[] = {
      {repo.dir() / "tests", {}},
      {repo.dir() / "pkg/sub", {}},
      {repo.dir() / "docs", {}},
      {repo.dir(), {"--repo", "pkg"}},
      {repo.dir() / "pkg", {"--repo", "sub/"}},
      {fs::temp_directory_path(), {"--repo", top + "/tests"}},
  };
  for (const auto& mode : modes) {
    // The top-level run is the reference; requiring slug in it keeps the comparison from passing
    // on two empty reports.
    const auto expected = run_velquorin(repo.dir(), mode);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_NE(expected.out.find("pkg/util.py::slug"), std::string::npos) << expected.out;
    for (const Place& place : places) {
      // The --repo option goes in front of the revision arguments of the mode.
      std::vector<std::string> args = place.repo_args;
      args.insert(args.end(), mode.begin(), mode.end());
      const auto run = run_velquorin(place.cwd, args);
      EXPECT_EQ(run.status, 0) << place.cwd << " " << run.err;
      // An empty standard error shows a subfolder run prints no warnings of its own.
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, expected.out) << place.cwd << " " << ::testing::PrintToString(args);
    }
  }
}

// Messages that join the root with a path name the top level, not the subfolder.
TEST_F(SubfolderRuns, MessagesJoinTheTopLevelWithThePath) {
  // The byte 0xff makes the working-tree file invalid UTF-8, so reading it fails.
  repo.write("pkg/app.py", "x = '\xff'\n");
  // git prints the top level with a trailing newline, which pop_back drops; the expected message
  // uses git's spelling of the path.
  std::string top = repo.git("rev-parse --show-toplevel");
  top.pop_back();
  const auto run = run_velquorin(repo.dir() / "tests", {"HEAD"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The failing path is the top level plus pkg/app.py, although the run started in tests.
  EXPECT_EQ(run.err, "Error: failed to read working tree file " + top +
                         "/pkg/app.py\n\nCaused by:\n    stream did not contain valid UTF-8\n");
}

TEST(OutsideARepository, OneLineOfGitAndStatusOne) {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/velquorin-norepo-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path outside(pattern);
  // Without revisions, with one, with a three-dot range, and with --repo naming the folder itself:
  // each ends at the first git call, before any revision is read.
  const std::vector<std::vector<std::string>> runs = {
      {}, {"HEAD"}, {"main...HEAD"}, {"--repo", outside.string(), "HEAD~1..HEAD"}};
  for (const auto& args : runs) {
    const auto run = run_velquorin(outside, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Error: git rev-parse --show-prefix failed: fatal: not a git repository (or any "
              "of the parent directories): .git\n")
        << ::testing::PrintToString(args);
  }
  // Only reached when mkdtemp succeeded, since the ASSERT above returns early otherwise.
  fs::remove_all(outside);
}

}  // namespace
}  // namespace velquorin
