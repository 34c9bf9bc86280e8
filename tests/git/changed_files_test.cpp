// Name-status parsing and the changed-file list in commit and working-tree mode.
#include "git/changed_files.hpp"

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "git/fake_git.hpp"
#include "support/odd_paths.hpp"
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

using namespace std::string_literals;

// Each case is one record of `git diff --name-status -z`.
TEST(ParseNameStatus, RecognisedRecords) {
  struct Case {
    std::string record;
    FileChange expected;
  };
  const Case cases[] = {
      {"A\0new.py\0"s, added("new.py")},
      {"M\0pkg/mod.py\0"s, modified("pkg/mod.py")},
      {"D\0old.py\0"s, deleted("old.py")},
      {"R100\0old.py\0new.py\0"s, renamed("old.py", "new.py")},
      {"M\0\0"s, modified("")},
      {"Mxyz\0p.py\0"s, modified("p.py")},
      // A type change (regular file to symbolic link, or back) is a modification.
      {"T\0link.py\0"s, modified("link.py")},
      {"T100\0a b\tc.py\0"s, modified("a b\tc.py")},
      {"M\0spaced.py  \0"s, modified("spaced.py  ")},
      {"M\0  \0"s, modified("  ")},
      // The exact bytes: no quoting, no line ends, tabs and newlines inside names.
      {"A\0caf\xc3\xa9.py\0"s, added("caf\xc3\xa9.py")},
      {"A\0\"q\\\".py\0"s, added("\"q\\\".py")},
      {"M\0a\tb\nc\r\0"s, modified("a\tb\nc\r")},
      {"R050\0dir one/x.py\0dir\ttwo/\xff.py\0"s, renamed("dir one/x.py", "dir\ttwo/\xff.py")},
      {"A\0last.py"s, added("last.py")},
  };
  for (const Case& c : cases) {
    auto parsed = parse_name_status(c.record);
    ASSERT_TRUE(parsed.ok()) << c.record << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, std::vector<FileChange>{c.expected}) << c.record;
  }
}

TEST(ParseNameStatus, ErrorMessages) {
  struct Case {
    std::string output;
    std::string message;
  };
  const Case cases[] = {
      {"A"s, "added file missing path"},
      {"M\0"s, "modified file missing path"},
      {"D\0"s, "deleted file missing path"},
      {"R100\0old.py\0"s, "renamed file missing new path"},
      {"R"s, "renamed file missing new path"},
      {"C075\0a.py\0b.py\0"s, "unsupported git name-status line: C075\ta.py\tb.py"},
      {"T"s, "modified file missing path"},
      {"U\0a.py\0"s, "unsupported git name-status line: U\ta.py"},
      {"m\0a.py\0"s, "unsupported git name-status line: m\ta.py"},
      {"\0a.py\0"s, "unsupported git name-status line: \ta.py"},
      {"\0"s, "unsupported git name-status line: "},
      {"X\0\xff\0"s, "unsupported git name-status line: X\t\xef\xbf\xbd"},
      // A path that looks like a status does not start a record of its own.
      {"M\0a.py\0U\0b\tc.py\0"s, "unsupported git name-status line: U\tb\\x09c.py"},
      // Control characters of the paths are escaped; the tabs between fields stay.
      {"C\0a\x1b]0;x\x07.py\0b\nc\x7f\xc2\x9b.py\0"s,
       "unsupported git name-status line: C\ta\\x1b]0;x\\x07.py\tb\\x0ac\\x7f\\x9b.py"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_name_status(c.output);
    ASSERT_FALSE(parsed.ok()) << c.output;
    EXPECT_EQ(parsed.error().message, c.message);
    EXPECT_TRUE(parsed.error().causes.empty());
  }
}

TEST(ParseNameStatus, RecordsInOrder) {
  auto parsed = parse_name_status("M\0a.py\0R100\0x\0y\0D\0M\0"s);
  ASSERT_TRUE(parsed.ok());
  // A path named like a status is a path: records are counted, not guessed.
  EXPECT_EQ(*parsed, (std::vector<FileChange>{modified("a.py"), renamed("x", "y"), deleted("M")}));
  auto empty = parse_name_status("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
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
                "git diff --name-status --find-renames -z nope..HEAD -- failed: fatal: ", 0),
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

// Names that git quotes in its line output are listed as the names themselves, byte for byte,
// in both modes and across renames.
TEST_F(ChangedFilesRepo, OddPathsInBothModes) {
  const std::vector<std::string>& odd = testing::odd_python_paths();
  for (const std::string& path : odd)
    repo.write(path, "value = '" + path + "'\n");
  repo.git("mv moved/old.py 'moved/\xc3\xb6ld \t\xff.py'");
  repo.commit("odd names");

  auto changes = list_changed_files(runner(), "base", "HEAD");
  ASSERT_TRUE(changes.ok()) << changes.error().message;
  std::vector<FileChange> expected;
  for (const std::string& path : odd)
    expected.push_back(added(path));
  expected.push_back(renamed("moved/old.py", "moved/\xc3\xb6ld \t\xff.py"));
  std::vector<FileChange> sorted = *changes;
  const auto by_path = [](const FileChange& a, const FileChange& b) { return a.path < b.path; };
  std::sort(sorted.begin(), sorted.end(), by_path);
  std::sort(expected.begin(), expected.end(), by_path);
  EXPECT_EQ(sorted, expected);

  // Working tree: the odd files edited, one renamed in the index, and an odd untracked file.
  repo.git("mv 'dir \xc3\xbc/a b.py' 'dir \xc3\xbc/\\ \"x\n.py'");
  for (const std::string& path : odd) {
    if (path != "dir \xc3\xbc/a b.py") repo.write(path, "value = 'changed'\n");
  }
  repo.write("un\ttracked\xff.py", "u = 1\n");
  auto worktree = list_changed_files(runner(), "HEAD", ":worktree");
  ASSERT_TRUE(worktree.ok()) << worktree.error().message;
  expected.clear();
  for (const std::string& path : odd) {
    if (path != "dir \xc3\xbc/a b.py") expected.push_back(modified(path));
  }
  expected.push_back(renamed("dir \xc3\xbc/a b.py", "dir \xc3\xbc/\\ \"x\n.py"));
  sorted = *worktree;
  ASSERT_FALSE(sorted.empty());
  EXPECT_EQ(sorted.back(), added("un\ttracked\xff.py"));
  sorted.pop_back();
  std::sort(sorted.begin(), sorted.end(), by_path);
  std::sort(expected.begin(), expected.end(), by_path);
  EXPECT_EQ(sorted, expected);
}

// A file replaced by a symbolic link (and one the other way round) is a modification of its
// path in both modes.
TEST_F(ChangedFilesRepo, TypeChangesAreModifications) {
  repo.remove("a.py");
  ASSERT_EQ(::symlink("README.md", (repo.dir() / "a.py").c_str()), 0);
  repo.commit("a.py becomes a link");
  repo.git("branch linked");
  auto changes = list_changed_files(runner(), "base", "linked");
  ASSERT_TRUE(changes.ok()) << changes.error().message;
  EXPECT_EQ(*changes, std::vector<FileChange>{modified("a.py")});

  repo.remove("a.py");
  repo.write("a.py", "a = 4\n");
  auto worktree = list_changed_files(runner(), "linked", ":worktree");
  ASSERT_TRUE(worktree.ok()) << worktree.error().message;
  EXPECT_EQ(*worktree, std::vector<FileChange>{modified("a.py")});
}

// Files named like the revisions do not turn them into paths: git gets "--" after them.
TEST_F(ChangedFilesRepo, FilesNamedLikeTheRevisions) {
  repo.write("base", "a file named like the base branch\n");
  repo.write("base..HEAD", "and one named like the range\n");
  repo.commit("names like revisions");
  auto changes = list_changed_files(runner(), "base", "HEAD");
  ASSERT_TRUE(changes.ok()) << changes.error().message;
  EXPECT_EQ(*changes, (std::vector<FileChange>{added("base"), added("base..HEAD")}));
  repo.write("base", "changed\n");
  auto worktree = list_changed_files(runner(), "base", ":worktree");
  ASSERT_TRUE(worktree.ok()) << worktree.error().message;
  EXPECT_EQ(*worktree, (std::vector<FileChange>{added("base"), added("base..HEAD")}));
}

TEST(ListChangedFiles, UntrackedFilesAreAddedOncePerPath) {
  // git itself never repeats these; the stand-in checks the component-wise de-duplication.
  testing::FakeGit git(
      "case \"$1\" in\n"
      "diff) printf 'M\\0pkg/a.py\\0R100\\0x.py\\0pkg/b.py\\0' ;;\n"
      "ls-files) printf 'pkg//a.py\\0new.py\\0\\0new.py\\0pkg/b.py/\\0last.py' ;;\n"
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
            "diff --name-status --find-renames -z main..HEAD --\n"
            "diff --name-status --find-renames -z v1 --\n"
            "ls-files --others --exclude-standard -z\n");
}

}  // namespace
}  // namespace velquorin
