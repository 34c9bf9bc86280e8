// Runs the built executable on small repositories: error texts, exit statuses and the
// parse-error gate.
#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_velquorin;
using testing::TempRepo;

// Each test gets its own repository holding one committed Python file, so both the range
// "HEAD~1..HEAD" and the working-tree mode "HEAD" have a base to compare against.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/app.py", "def run():\n    return 1\n");
    repo.commit("base");
  }
  TempRepo repo;
};

// The first git command of every run asks where the work tree's top level is.
TEST_F(DriverTest, MissingGitIsAStartFailure) {
  // Pointing the search path at a folder that does not exist stops git from being spawned at all.
  // The run then reports os error 2 under "Caused by", exits with status 1 and writes nothing to
  // standard output.
  auto out = run_velquorin(repo.dir(), {"HEAD..HEAD"}, "PATH=/nonexistent ");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err,
            "Error: failed to run git rev-parse --show-prefix\n\n"
            "Caused by:\n    No such file or directory (os error 2)\n");
}

TEST_F(DriverTest, MissingRepositoryRootIsAStartFailure) {
  // A --repo folder that does not exist gives exactly the same text as a missing git executable.
  auto out = run_velquorin(repo.dir(), {"--repo", "does/not/exist"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err,
            "Error: failed to run git rev-parse --show-prefix\n\n"
            "Caused by:\n    No such file or directory (os error 2)\n");
}

TEST_F(DriverTest, UnknownRevisionReportsGitsMessage) {
  auto out = run_velquorin(repo.dir(), {"nope..HEAD"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.out, "");
  // Comparing rfind(prefix, 0) with 0 is a starts-with check, because the fatal text that git
  // appends varies. The find below then requires that no cause chain follows a git failure.
  EXPECT_EQ(out.err.rfind(
                "Error: git diff --name-status --find-renames -z nope..HEAD -- failed: fatal: ", 0),
            0u)
      << out.err;
  EXPECT_EQ(out.err.find("Caused by"), std::string::npos);
}

TEST_F(DriverTest, ParseErrorGateListsFilesByComponents) {
  repo.write("a.py", "def broken(:\n");
  repo.write("a/b.py", "x = (\n");
  repo.write("tests/test_ok.py", "def test_x(:\n");
  repo.commit("head");
  auto out = run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.out, "");
  // The list is sorted by path component, so "a/b.py" (first component "a") comes before "a.py".
  // Plain byte order would put "a.py" first, since '.' is 0x2E and '/' is 0x2F. The head-side test
  // file is gated too.
  EXPECT_EQ(out.err,
            "Error: Python parse errors found.\n"
            "\n"
            "velquorin requires syntactically valid Python by default because review facts may "
            "be incomplete.\n"
            "\n"
            "Files with parse errors:\n"
            "- a/b.py\n"
            "- a.py\n"
            "- tests/test_ok.py\n"
            "\n"
            "Re-run with --allow-parse-errors to get partial analysis.\n");
}

// The file fails to parse on both sides. The refusal names it once, while the partial analysis
// counts two files with parse errors, one per side.
TEST_F(DriverTest, FileBrokenOnBothSidesIsListedOnceAndCountedTwice) {
  repo.write("bad.py", "def f(:\n");
  repo.commit("broken base");
  repo.write("bad.py", "def f(:\n    pass\n");
  repo.commit("still broken");
  auto refused = run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Files with parse errors:\n- bad.py\n\nRe-run"), std::string::npos)
      << refused.err;

  auto allowed = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--allow-parse-errors"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_EQ(allowed.err, "");
  EXPECT_NE(allowed.out.find("parse_errors:\n  files: 2\n"), std::string::npos) << allowed.out;
}

// Only the base version of the test file is broken. A status of 0 shows that the gate passed, so
// the base side of a test file is not parsed.
TEST_F(DriverTest, BaseTestFilesAreNeverRead) {
  repo.write("tests/test_app.py", "def test_run(:\n");
  repo.commit("broken test");
  repo.write("tests/test_app.py", "def test_run():\n    pass\n");
  repo.commit("fixed test");
  auto out = run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  EXPECT_EQ(out.status, 0) << out.err;
}

TEST_F(DriverTest, WorkingTreeModeReadsFromDisk) {
  // With a single revision, the disk contents are the head. The modified app.py and the untracked
  // new.py make two changed files, and both new functions appear as symbols.
  repo.write("pkg/app.py", "def run():\n    return 2\n\n\ndef extra(x):\n    return x\n");
  repo.write("pkg/new.py", "def fresh():\n    pass\n");
  auto out = run_velquorin(repo.dir(), {"HEAD", "--format", "json"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.out.find("\"changed_files\": 2"), std::string::npos) << out.out;
  EXPECT_NE(out.out.find("\"symbol\": \"pkg/new.py::fresh\""), std::string::npos) << out.out;
  EXPECT_NE(out.out.find("\"symbol\": \"pkg/app.py::extra\""), std::string::npos) << out.out;
}

TEST_F(DriverTest, WorkingTreeFileThatIsNotUtf8FailsTheRun) {
  // The byte 0xff never occurs in valid UTF-8, so reading this file fails the whole run rather
  // than being treated as a parse error.
  repo.write("pkg/app.py", "x = '\xff'\n");
  auto out = run_velquorin(repo.dir(), {"HEAD"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err,
            "Error: failed to read working tree file ./pkg/app.py\n\n"
            "Caused by:\n    stream did not contain valid UTF-8\n");
}

TEST_F(DriverTest, CommandLineErrorsExitWithStatusTwo) {
  // Status 2 marks a command-line error, while status 1 marks a failed run. --help writes to
  // standard output and exits with status 0.
  auto out = run_velquorin(repo.dir(), {"--limit", "0"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.out, "");
  EXPECT_NE(out.err.find("expected a positive integer or \"all\""), std::string::npos);
  auto help = run_velquorin(repo.dir(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Semantic commit analysis for Python"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace velquorin
