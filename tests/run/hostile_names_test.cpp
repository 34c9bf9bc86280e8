// Runs the built executable on repositories with hostile file names: control characters in
// names reach standard error escaped (never raw, never as extra lines), type changes are
// modifications, and files named like the revisions leave the revisions revisions. Both
// modes: commit range and working tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/text.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_velquorin;
using testing::TempRepo;

class HostileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/app.py", "def run():\n    return 1\n");
    repo.commit("base");
  }
  TempRepo repo;
};

// The parse-error list shows each name on one line with its control characters escaped, so a
// newline in a name cannot forge another entry and an escape sequence cannot reach the terminal.
TEST_F(HostileNames, ParseErrorListEscapesControlCharacters) {
  const std::string forged = "x.py\n- forged.py";
  const std::string title =
      "t\x1b]0;owned\x07\xc2\x9b"
      "2J.py";
  repo.write(forged, "def broken(:\n");
  repo.write(title, "x = (\n");
  const std::string expected_list =
      "Files with parse errors:\n"
      "- t\\x1b]0;owned\\x07\\x9b2J.py\n"
      "- x.py\\x0a- forged.py\n"
      "\n";
  const auto worktree = run_velquorin(repo.dir(), {"HEAD"});
  EXPECT_EQ(worktree.status, 1);
  EXPECT_NE(worktree.err.find(expected_list), std::string::npos) << worktree.err;

  repo.commit("broken files");
  const auto commit = run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  EXPECT_EQ(commit.status, 1);
  EXPECT_NE(commit.err.find(expected_list), std::string::npos) << commit.err;
  for (const auto* run : {&worktree, &commit}) {
    EXPECT_EQ(run->err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run->err.find("\n- forged.py"), std::string::npos);
  }
}

TEST_F(HostileNames, UnreadableFileNameIsEscaped) {
  repo.write("pkg/\x1b[2Jbad\tname.py", "x = '\xff'\n");
  const auto out = run_velquorin(repo.dir(), {"HEAD"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.err,
            "Error: failed to read working tree file ./pkg/\\x1b[2Jbad\\x09name.py\n\n"
            "Caused by:\n    stream did not contain valid UTF-8\n");
}

// A Python file replaced by a symbolic link: its functions are gone from the head (only
// regular files are read), and a non-Python file turned into a link is just a changed file.
TEST_F(HostileNames, TypeChangesInBothModes) {
  repo.write("README.md", "readme\n");
  repo.commit("readme");
  for (const char* path : {"pkg/app.py", "README.md"}) {
    repo.remove(path);
    ASSERT_EQ(::symlink("elsewhere", (repo.dir() / path).c_str()), 0);
  }
  const auto worktree = run_velquorin(repo.dir(), {"HEAD", "--json"});
  EXPECT_EQ(worktree.status, 0) << worktree.err;
  repo.commit("links");
  const auto commit = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--json"});
  EXPECT_EQ(commit.status, 0) << commit.err;
  for (const auto* run : {&worktree, &commit}) {
    EXPECT_NE(run->out.find("\"changed_files\": 2"), std::string::npos) << run->out;
    EXPECT_NE(run->out.find("\"symbol\": \"pkg/app.py::run\""), std::string::npos) << run->out;
    EXPECT_NE(run->out.find("\"deleted public function\""), std::string::npos) << run->out;
  }
}

// Files named like the base ("main", the default) or like the range.
TEST_F(HostileNames, FilesNamedLikeTheRevisions) {
  repo.git("checkout -q -b feature");
  repo.write("main", "a file named like the base\n");
  repo.write("main..HEAD", "one named like the range\n");
  repo.write("pkg/app.py", "def run():\n    return 2\n\n\ndef extra():\n    pass\n");
  repo.commit("head");
  const auto commit = run_velquorin(repo.dir(), {"main..HEAD", "--json"});
  EXPECT_EQ(commit.status, 0) << commit.err;
  EXPECT_NE(commit.out.find("\"changed_files\": 3"), std::string::npos) << commit.out;
  repo.write("pkg/new.py", "def fresh():\n    pass\n");
  const auto worktree = run_velquorin(repo.dir(), {"--json", "main"});
  EXPECT_EQ(worktree.status, 0) << worktree.err;
  EXPECT_NE(worktree.out.find("\"changed_files\": 4"), std::string::npos) << worktree.out;
  const auto defaults = run_velquorin(repo.dir(), {"--json"});
  EXPECT_EQ(defaults.status, 0) << defaults.err;
}

// Two names that differ only in bytes that are not UTF-8 show alike but stay two files, each
// with its own symbols, in both modes.
TEST_F(HostileNames, NamesThatShowAlikeStayTwoFiles) {
  repo.write("x\xff.py", "def f():\n    return 1\n");
  repo.commit("one twin");
  repo.write("x\xfe.py", "def f():\n    return 2\n");
  const std::string symbol = "\"symbol\": \"" + decode_utf8_lossy("x\xfe.py") + "::f\"";
  const auto worktree = run_velquorin(repo.dir(), {"HEAD", "--json", "--detail", "full"});
  repo.commit("the other twin");
  const auto commit = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--json", "--detail", "full"});
  for (const auto* run : {&worktree, &commit}) {
    EXPECT_EQ(run->status, 0) << run->err;
    EXPECT_NE(run->out.find("\"changed_files\": 1,"), std::string::npos) << run->out;
    EXPECT_NE(run->out.find(symbol), std::string::npos) << run->out;
    EXPECT_NE(run->out.find("\"added public function\""), std::string::npos) << run->out;
  }
  // Untracked twins are two changed files.
  repo.write("y\xfe.py", "def g():\n    pass\n");
  repo.write("y\xff.py", "def g():\n    pass\n");
  const auto untracked = run_velquorin(repo.dir(), {"HEAD", "--json"});
  EXPECT_EQ(untracked.status, 0) << untracked.err;
  EXPECT_NE(untracked.out.find("\"changed_files\": 2,"), std::string::npos) << untracked.out;
}

// Review formats point at the file that exists: the raw bytes of its name, percent-encoded.
TEST_F(HostileNames, ReviewFormatsLinkTheRawName) {
  repo.write("bad\xff.py", "def f():\n    return 1\n");
  repo.commit("a name that is not UTF-8");
  for (const char* format : {"sarif", "markdown"}) {
    const auto out = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--format", format, "--link-base",
                                                "https://example.org/o/r/blob/abc"});
    EXPECT_EQ(out.status, 0) << format << ": " << out.err;
    EXPECT_NE(out.out.find("bad%FF.py"), std::string::npos) << format << ": " << out.out;
    EXPECT_EQ(out.out.find("bad%EF%BF%BD.py"), std::string::npos) << format << ": " << out.out;
  }
}

}  // namespace
}  // namespace velquorin
