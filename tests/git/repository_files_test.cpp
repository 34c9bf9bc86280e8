// Python-path predicate, listing the Python files of a revision or the working tree, and
// reading one file version.
#include "git/repository_files.hpp"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using Files = std::vector<std::string>;

TEST(IsPythonPath, ExtensionMustBeExactlyPy) {
  for (const char* path : {"mod.py", "pkg/mod.py", "a.b.py", "pkg/mod.py/", "x/.hidden.py"})
    EXPECT_TRUE(is_python_path(path)) << path;
  for (const char* path : {"", ".py", "src/.py", "mod.PY", "mod.pyi", "mod.pyc", "mod", "py",
                           "pkg.py/..", "mod.py.bak", "/", "mod.", "a/b.py/.."})
    EXPECT_FALSE(is_python_path(path)) << path;
}

class RepositoryFiles : public ::testing::Test {
 protected:
  GitRunner runner() const { return GitRunner{repo.dir().string()}; }
  testing::TempRepo repo;
};

TEST_F(RepositoryFiles, RevisionListingKeepsPythonPaths) {
  repo.write("README.md", "x\n");
  repo.write("src/app.py", "x = 1\n");
  repo.write("src/.py", "x\n");
  repo.write("setup.PY", "x\n");
  repo.write("b/z.py", "x\n");
  repo.commit("base");
  auto files = list_python_files(runner(), "HEAD");
  ASSERT_TRUE(files.ok()) << files.error().message;
  EXPECT_EQ(*files, (Files{"b/z.py", "src/app.py"}));

  repo.git("checkout -q --orphan docs");
  repo.git("rm -q -r --cached .");
  repo.write("only.md", "x\n");
  repo.git("add only.md");
  repo.git("commit -q -m docs");
  auto none = list_python_files(runner(), "docs");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  auto unknown = list_python_files(runner(), "nope");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message.rfind("git ls-tree -r --name-only nope failed: fatal: ", 0), 0u)
      << unknown.error().message;
}

TEST_F(RepositoryFiles, WorkingTreeListingKeepsExistingRegularFiles) {
  repo.write(".gitignore", "build/\n");
  repo.write("app.py", "x = 1\n");
  repo.write("old.py", "x = 1\n");
  repo.write("pkg.py", "x = 1\n");
  repo.commit("base");
  repo.remove("old.py");
  repo.remove("pkg.py");
  repo.write("pkg.py/inner.txt", "now a directory\n");
  repo.write("new.py", "y = 2\n");
  repo.write("build/gen.py", "ignored\n");
  std::filesystem::create_symlink("app.py", repo.dir() / "link.py");
  std::filesystem::create_symlink("missing.py", repo.dir() / "dangling.py");

  auto files = list_python_files(runner(), ":worktree");
  ASSERT_TRUE(files.ok()) << files.error().message;
  // In git's order: ls-files prints the untracked files before the tracked ones.
  EXPECT_EQ(*files, (Files{"link.py", "new.py", "app.py"}));
}

TEST_F(RepositoryFiles, WorkingTreeListingJoinsTheRootUnchanged) {
  repo.write("app.py", "x = 1\n");
  repo.commit("base");
  // With the root given as ".", files are found relative to the current directory.
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(repo.dir());
  auto files = list_python_files(GitRunner{"."}, ":worktree");
  auto missing = read_file_version(GitRunner{"."}, ":worktree", "app.py/x");
  repo.write("bad.py", "\xff\n");
  auto bad = read_file_version(GitRunner{"."}, ":worktree", "bad.py");
  std::filesystem::current_path(saved);
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(*files, (Files{"app.py"}));
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "failed to read working tree file ./bad.py");
}

// git lists an unmerged path once per index stage; the listing names each file once.
TEST_F(RepositoryFiles, ConflictedMergeListsEachPathOnce) {
  repo.write("clash.py", "value = 0\n");
  repo.write("calm.py", "x = 1\n");
  repo.commit("base");
  repo.git("checkout -q -b other");
  repo.write("clash.py", "value = 1\n");
  repo.commit("other");
  repo.git("checkout -q main");
  repo.write("clash.py", "value = 2\n");
  repo.commit("main");
  auto merge = testing::run_shell(repo.dir(), "git merge -q other");
  ASSERT_NE(merge.status, 0) << "the merge was expected to conflict";
  const std::string raw = repo.git("ls-files --cached --others --exclude-standard");
  ASSERT_EQ(raw, "calm.py\nclash.py\nclash.py\nclash.py\n");

  auto files = list_python_files(runner(), ":worktree");
  ASSERT_TRUE(files.ok()) << files.error().message;
  EXPECT_EQ(*files, (Files{"calm.py", "clash.py"}));
}

TEST_F(RepositoryFiles, ReadingThroughGit) {
  repo.write("app.py", "def run():\n    return 1\n");
  repo.write("latin.py", "x = '\xe9'\n");
  repo.commit("base");
  repo.write("later.py", "on disk only\n");

  auto text = read_file_version(runner(), "HEAD", "app.py");
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, std::optional<std::string>("def run():\n    return 1\n"));

  auto lenient = read_file_version(runner(), "HEAD", "latin.py");
  ASSERT_TRUE(lenient.ok());
  EXPECT_EQ(*lenient, std::optional<std::string>("x = '\xef\xbf\xbd'\n"));

  auto absent = read_file_version(runner(), "HEAD", "later.py");
  ASSERT_TRUE(absent.ok()) << absent.error().message;
  EXPECT_FALSE(absent->has_value());

  auto nowhere = read_file_version(runner(), "HEAD", "nowhere.py");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().message.rfind("git show HEAD:nowhere.py failed: fatal: ", 0), 0u)
      << nowhere.error().message;
  EXPECT_EQ(nowhere.error().message.back(), '\'') << "trailing newline is trimmed";
  EXPECT_TRUE(nowhere.error().causes.empty());

  auto no_root = read_file_version(GitRunner{(repo.dir() / "gone").string()}, "HEAD", "app.py");
  ASSERT_FALSE(no_root.ok());
  EXPECT_EQ(no_root.error().message, "failed to run git show HEAD:app.py");
  EXPECT_EQ(no_root.error().causes,
            std::vector<std::string>{"No such file or directory (os error 2)"});
}

TEST_F(RepositoryFiles, ReadingTheWorkingTree) {
  repo.write("app.py", "caf\xc3\xa9 = 1\n");
  repo.write("bad.py", "x = '\xe9'\n");
  repo.write("dir.py/keep", "\n");
  std::filesystem::create_symlink("app.py", repo.dir() / "link.py");
  std::filesystem::create_symlink("missing.py", repo.dir() / "dangling.py");
  const GitRunner root{repo.dir().string() + "/"};
  const std::string prefix = "failed to read working tree file " + repo.dir().string() + "/";

  auto text = read_file_version(root, ":worktree", "app.py");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, std::optional<std::string>("caf\xc3\xa9 = 1\n"));
  auto linked = read_file_version(root, ":worktree", "link.py");
  ASSERT_TRUE(linked.ok());
  EXPECT_EQ(*linked, *text);

  for (const char* path : {"missing.py", "dangling.py", "app.py/sub.py"}) {
    auto absent = read_file_version(root, ":worktree", path);
    ASSERT_TRUE(absent.ok()) << path << ": " << absent.error().message;
    EXPECT_FALSE(absent->has_value()) << path;
  }

  auto bad = read_file_version(root, ":worktree", "bad.py");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, prefix + "bad.py");
  EXPECT_EQ(bad.error().causes, std::vector<std::string>{"stream did not contain valid UTF-8"});

  auto dir = read_file_version(root, ":worktree", "dir.py");
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().message, prefix + "dir.py");
  EXPECT_EQ(dir.error().causes, std::vector<std::string>{"Is a directory (os error 21)"});

  if (::geteuid() != 0) {
    repo.write("secret.py", "x\n");
    std::filesystem::permissions(repo.dir() / "secret.py", std::filesystem::perms::none);
    auto denied = read_file_version(root, ":worktree", "secret.py");
    ASSERT_FALSE(denied.ok());
    EXPECT_EQ(denied.error().causes, std::vector<std::string>{"Permission denied (os error 13)"});
  }
}

}  // namespace
}  // namespace velquorin
