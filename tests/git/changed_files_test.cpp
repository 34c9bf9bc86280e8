// Name-status parsing and the changed-file list in commit and working-tree mode.
#include "git/changed_files.hpp"

#include <gtest/gtest.h>

#include "git/fake_git.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

FileChange added(std::string path) {
  return {ChangeStatus::added, std::move(path), std::nullopt};
}
FileChange modified(std::string path) {
  return {ChangeStatus::modified, std::move(path), std::nullopt};
}
FileChange deleted(std::string path) {
  return {ChangeStatus::deleted, std::move(path), std::nullopt};
}
FileChange renamed(std::string from, std::string to) {
  return {ChangeStatus::renamed, std::move(to), std::move(from)};
}

TEST(ParseNameStatusLine, RecognisedLines) {
  struct Case {
    std::string line;
    FileChange expected;
  };
  const Case cases[] = {
      {"A\tnew.py", added("new.py")},
      {"M\tpkg/mod.py", modified("pkg/mod.py")},
      {"D\told.py", deleted("old.py")},
      {"R100\told.py\tnew.py", renamed("old.py", "new.py")},
      {"R087\ta/x.py\tb/x.py\textra", renamed("a/x.py", "b/x.py")},
      {"M\t", modified("")},
      {"Mxyz\tp.py", modified("p.py")},
      {"M\tspaced.py  ", modified("spaced.py  ")},
      {"A\t\"caf\\303\\251.py\"", added("\"caf\\303\\251.py\"")},
  };
  for (const Case& c : cases) {
    auto parsed = parse_name_status_line(c.line);
    ASSERT_TRUE(parsed.ok()) << c.line << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, c.expected) << c.line;
  }
}

TEST(ParseNameStatusLine, ErrorMessages) {
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"A", "added file missing path"},
      {"M", "modified file missing path"},
      {"D", "deleted file missing path"},
      {"R100\told.py", "renamed file missing new path"},
      {"R", "renamed file missing new path"},
      {"C075\ta.py\tb.py", "unsupported git name-status line: C075\ta.py\tb.py"},
      {"T\ta.py", "unsupported git name-status line: T\ta.py"},
      {"U\ta.py", "unsupported git name-status line: U\ta.py"},
      {"m\ta.py", "unsupported git name-status line: m\ta.py"},
      {"\ta.py", "unsupported git name-status line: \ta.py"},
      {"", "unsupported git name-status line: "},
  };
  for (const Case& c : cases) {
    auto parsed = parse_name_status_line(c.line);
    ASSERT_FALSE(parsed.ok()) << c.line;
    EXPECT_EQ(parsed.error().message, c.message);
    EXPECT_TRUE(parsed.error().causes.empty());
  }
}

TEST(ParseNameStatus, LinesAndBlanks) {
  auto parsed = parse_name_status("M\ta.py\r\n\n   \r\nR100\tx\ty\nD\tlast.py");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed,
            (std::vector<FileChange>{modified("a.py"), renamed("x", "y"), deleted("last.py")}));
  auto empty = parse_name_status("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  auto failed = parse_name_status("M\ta.py\nT\tb.py\nX\n");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "unsupported git name-status line: T\tb.py");
}

class ChangedFilesRepo : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("a.py", "a = 1\n");
    repo.write("README.md", "readme\n");
    repo.write("moved/old.py", "def long_enough_for_rename_detection():\n    return 42\n");
    repo.write("gone.py", "x = 1\n");
    repo.commit("base");
    repo.git("branch base");
  }
  GitRunner runner() const { return GitRunner{repo.dir().string()}; }
  testing::TempRepo repo;
};

TEST_F(ChangedFilesRepo, CommitMode) {
  repo.write("a.py", "a = 2\n");
  repo.git("mv moved/old.py moved/new.py");
  repo.remove("gone.py");
  repo.write("README.md", "changed\n");
  repo.write("added.py", "y = 1\n");
  repo.commit("head");
  repo.write("untracked.py", "ignored in commit mode\n");

  auto changes = list_changed_files(runner(), "base", "HEAD");
  ASSERT_TRUE(changes.ok()) << changes.error().message;
  EXPECT_EQ(*changes,
            (std::vector<FileChange>{modified("README.md"), modified("a.py"), added("added.py"),
                                     deleted("gone.py"), renamed("moved/old.py", "moved/new.py")}));

  auto same = list_changed_files(runner(), "HEAD", "HEAD");
  ASSERT_TRUE(same.ok());
  EXPECT_TRUE(same->empty());

  auto unknown = list_changed_files(runner(), "nope", "HEAD");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message.rfind(
                "git diff --name-status --find-renames nope..HEAD failed: fatal: ", 0),
            0u)
      << unknown.error().message;
}

TEST_F(ChangedFilesRepo, WorkingTreeMode) {
  repo.write(".gitignore", "build/\n");
  repo.write("build/gen.py", "generated\n");
  repo.write("a.py", "a = 3\n");
  repo.write("staged.py", "s = 1\n");
  repo.git("add staged.py");
  repo.write("new/untracked.py", "u = 1\n");
  // Removed from the index but still on disk: a deletion in the diff and untracked as well.
  repo.git("rm -q --cached gone.py");

  auto changes = list_changed_files(runner(), "base", ":worktree");
  ASSERT_TRUE(changes.ok()) << changes.error().message;
  EXPECT_EQ(*changes,
            (std::vector<FileChange>{modified("a.py"), deleted("gone.py"), added("staged.py"),
                                     added(".gitignore"), added("new/untracked.py")}));
}

TEST(ListChangedFiles, UntrackedFilesAreAddedOncePerPath) {
  // git itself never repeats these; the stand-in checks the component-wise de-duplication.
  testing::FakeGit git(
      "case \"$1\" in\n"
      "diff) printf 'M\\tpkg/a.py\\nR100\\tx.py\\tpkg/b.py\\n' ;;\n"
      "ls-files) printf 'pkg//a.py\\nnew.py\\r\\n\\n  \\nnew.py\\npkg/b.py/\\nlast.py' ;;\n"
      "esac");
  auto changes = list_changed_files(GitRunner{git.dir().string()}, "main", ":worktree");
  ASSERT_TRUE(changes.ok()) << changes.error().message;
  EXPECT_EQ(*changes, (std::vector<FileChange>{modified("pkg/a.py"), renamed("x.py", "pkg/b.py"),
                                               added("new.py"), added("last.py")}));
}

TEST(ListChangedFiles, ArgumentsOfEachMode) {
  testing::FakeGit git("echo \"$*\" >> calls.txt");
  const GitRunner runner{git.dir().string()};
  ASSERT_TRUE(list_changed_files(runner, "main", "HEAD").ok());
  ASSERT_TRUE(list_changed_files(runner, "v1", ":worktree").ok());
  EXPECT_EQ(testing::read_whole_file(git.dir() / "calls.txt"),
            "diff --name-status --find-renames main..HEAD\n"
            "diff --name-status --find-renames v1\n"
            "ls-files --others --exclude-standard\n");
}

}  // namespace
}  // namespace velquorin
