// Python-path predicate, listing the Python files of a revision or the working tree, and
// reading one file version.
#include "git/repository_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "git/fake_git.hpp"
#include "support/odd_paths.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using Files = std::vector<std::string>;

// The paths of a listing.
Files paths_of(const std::vector<ListedFile>& listed) {
  // Keeps the listing's order. Tests that compare against git's order use the result as is; the
  // others sort it first.
  Files paths;
  for (const ListedFile& file : listed)
    paths.push_back(file.path);
  return paths;
}

// A trailing slash still counts ("pkg/mod.py/"), but a path ending in ".." does not. A name that
// is only ".py" fails, and the suffix is case-sensitive ("mod.PY").
TEST(IsPythonPath, ExtensionMustBeExactlyPy) {
  for (const char* path : {"mod.py", "pkg/mod.py", "a.b.py", "pkg/mod.py/", "x/.hidden.py"})
    EXPECT_TRUE(is_python_path(path)) << path;
  for (const char* path : {"", ".py", "src/.py", "mod.PY", "mod.pyi", "mod.pyc", "mod", "py",
                           "pkg.py/..", "mod.py.bak", "/", "mod.", "a/b.py/.."})
    EXPECT_FALSE(is_python_path(path)) << path;
}

using namespace std::string_literals;

// Each entry is "mode type id<TAB>path", ended by a NUL as in -z output; the last entry has no NUL
// and is still accepted. Python blobs with modes 100644, 100755 and 100664 are kept. The symbolic
// link (120000), the commit (160000) and README.md are dropped.
TEST(ParseTreeListing, KeepsRegularPythonBlobsWithTheirIds) {
  const std::string oid(40, 'a');
  // A 64-character id is accepted next to 40-character ones, so the parser does not fix the id
  // length.
  const std::string other(64, 'b');
  const std::string listing = "100644 blob " + oid + "\tsrc/app.py\0"s +       //
                              "100755 blob " + other + "\ttool.py\0"s +        //
                              "120000 blob " + oid + "\tlink.py\0"s +          //
                              "160000 commit " + oid + "\tlib.py\0"s +         //
                              "100644 blob " + oid + "\tREADME.md\0"s +        //
                              "100644 blob " + oid + "\tt\ta b\n\xff.py\0"s +  //
                              "100664 blob " + oid + "\told.py";
  auto files = parse_tree_listing(listing);
  ASSERT_TRUE(files.ok()) << files.error().message;
  // Everything after the first tab is the path, taken verbatim: the tab, space, newline and 0xFF
  // inside it all survive.
  EXPECT_EQ(*files, (std::vector<ListedFile>{{"src/app.py", oid, "100644"},
                                             {"tool.py", other, "100755"},
                                             {"t\ta b\n\xff.py", oid, "100644"},
                                             {"old.py", oid, "100664"}}));
  // Empty input is an empty tree, not an error.
  auto empty = parse_tree_listing("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(ParseTreeListing, MalformedEntriesAreErrors) {
  // Rejected entries include a missing tab, a missing or empty field, a non-digit mode, an
  // uppercase id, a lone NUL, and "junk" after an otherwise valid entry. One bad entry fails the
  // whole listing.
  for (const std::string& entry :
       {"100644 blob abc"s, "100644 blob\ta.py"s, "100644 abc\ta.py"s, "10064x blob abc\ta.py"s,
        " blob abc\ta.py"s, "100644  abc\ta.py"s, "100644 blob ABC\ta.py"s, "100644 blob \ta.py"s,
        "\0"s, "100644 blob abc\t\xff.py\0junk\0"s}) {
    auto files = parse_tree_listing(entry);
    ASSERT_FALSE(files.ok()) << entry;
    EXPECT_EQ(files.error().message.rfind("unsupported git ls-tree entry: ", 0), 0u);
    // The message quotes the entry. Valid UTF-8 here shows that bytes like 0xFF are replaced
    // before they reach the message.
    EXPECT_TRUE(is_valid_utf8(files.error().message)) << files.error().message;
  }
}

class RepositoryFiles : public ::testing::Test {
 protected:
  GitRunner runner() const { return GitRunner{repo.dir().string()}; }
  testing::TempRepo repo;
};

// src/.py and setup.PY are committed but left out by is_python_path, and README.md by its
// extension.
TEST_F(RepositoryFiles, RevisionListingKeepsPythonPaths) {
  repo.write("README.md", "x\n");
  repo.write("src/app.py", "x = 1\n");
  repo.write("src/.py", "x\n");
  repo.write("setup.PY", "x\n");
  repo.write("b/z.py", "x\n");
  repo.commit("base");
  auto files = list_python_files(runner(), "HEAD");
  ASSERT_TRUE(files.ok()) << files.error().message;
  // The result follows git ls-tree's sorted order: "b/z.py" comes before "src/app.py".
  EXPECT_EQ(paths_of(*files), (Files{"b/z.py", "src/app.py"}));

  repo.git("checkout -q --orphan docs");
  repo.git("rm -q -r --cached .");
  repo.write("only.md", "x\n");
  repo.git("add only.md");
  repo.git("commit -q -m docs");
  // An orphan branch with no Python files gives an empty success, not an error.
  auto none = list_python_files(runner(), "docs");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  auto unknown = list_python_files(runner(), "nope");
  ASSERT_FALSE(unknown.ok());
  // The message begins with the command actually run, which shows the listing uses `ls-tree -r
  // -z`.
  EXPECT_EQ(unknown.error().message.rfind("git ls-tree -r -z nope failed: fatal: ", 0), 0u)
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
  // pkg.py is still in the index but is now a directory on disk, and old.py is deleted. Both are
  // dropped because neither is an existing regular file.
  repo.write("pkg.py/inner.txt", "now a directory\n");
  repo.write("new.py", "y = 2\n");
  // Ignored through .gitignore, so the untracked part of the listing leaves it out.
  repo.write("build/gen.py", "ignored\n");
  std::filesystem::create_symlink("app.py", repo.dir() / "link.py");
  std::filesystem::create_symlink("missing.py", repo.dir() / "dangling.py");

  // ":worktree" in place of a revision selects the files on disk.
  auto files = list_python_files(runner(), ":worktree");
  ASSERT_TRUE(files.ok()) << files.error().message;
  // In git's order: ls-files prints the untracked files before the tracked ones. Symbolic
  // links are not sources, whatever they point at.
  EXPECT_EQ(paths_of(*files), (Files{"new.py", "app.py"}));
}

TEST_F(RepositoryFiles, WorkingTreeListingJoinsTheRootUnchanged) {
  repo.write("app.py", "x = 1\n");
  repo.commit("base");
  // With the root given as ".", files are found relative to the current directory.
  const auto saved = std::filesystem::current_path();
  // The current directory belongs to the whole process. It is restored before any ASSERT can
  // return early, which is why all the checks come after it.
  std::filesystem::current_path(repo.dir());
  auto files = list_python_files(GitRunner{"."}, ":worktree");
  // "app.py/x" runs through a regular file, so it cannot exist. It reads as absent, not as an
  // error.
  auto missing = read_file_version(GitRunner{"."}, ":worktree", "app.py/x");
  repo.write("bad.py", "\xff\n");
  auto bad = read_file_version(GitRunner{"."}, ":worktree", "bad.py");
  std::filesystem::current_path(saved);
  ASSERT_TRUE(files.ok());
  EXPECT_EQ(paths_of(*files), (Files{"app.py"}));
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  ASSERT_FALSE(bad.ok());
  // Root "." is joined as given, so the message names "./bad.py" rather than an absolute path.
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
  // Git lists clash.py once per conflict stage. The ASSERT confirms the conflicted state before
  // the de-duplication is checked.
  ASSERT_EQ(raw, "calm.py\nclash.py\nclash.py\nclash.py\n");

  auto files = list_python_files(runner(), ":worktree");
  ASSERT_TRUE(files.ok()) << files.error().message;
  // Each duplicate collapses to one entry, and the order of the remaining paths stays git's order.
  EXPECT_EQ(paths_of(*files), (Files{"calm.py", "clash.py"}));
}

TEST_F(RepositoryFiles, ReadingThroughGit) {
  repo.write("app.py", "def run():\n    return 1\n");
  // \xe9 on its own is not valid UTF-8. Read through git it is replaced, while the working-tree
  // read below fails on the same kind of byte.
  repo.write("latin.py", "x = '\xe9'\n");
  repo.commit("base");
  repo.write("later.py", "on disk only\n");

  auto text = read_file_version(runner(), "HEAD", "app.py");
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, std::optional<std::string>("def run():\n    return 1\n"));

  auto lenient = read_file_version(runner(), "HEAD", "latin.py");
  ASSERT_TRUE(lenient.ok());
  EXPECT_EQ(*lenient, std::optional<std::string>("x = '\xef\xbf\xbd'\n"));

  // later.py exists on disk but not in HEAD and reads as absent. nowhere.py, absent both from HEAD
  // and from disk, is an error below. The two cases differ only in whether the file exists in the
  // working tree.
  auto absent = read_file_version(runner(), "HEAD", "later.py");
  ASSERT_TRUE(absent.ok()) << absent.error().message;
  EXPECT_FALSE(absent->has_value());

  auto nowhere = read_file_version(runner(), "HEAD", "nowhere.py");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().message.rfind("git show HEAD:nowhere.py failed: fatal: ", 0), 0u)
      << nowhere.error().message;
  EXPECT_EQ(nowhere.error().message.back(), '\'') << "trailing newline is trimmed";
  EXPECT_TRUE(nowhere.error().causes.empty());

  // A root that does not exist fails at start. The message shows that `show` gets "HEAD:path" as a
  // single argument.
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
  // The root ends in a slash, yet the expected messages have a single slash between root and path,
  // while root "." gave "./bad.py".
  const GitRunner root{repo.dir().string() + "/"};
  const std::string prefix = "failed to read working tree file " + repo.dir().string() + "/";

  auto text = read_file_version(root, ":worktree", "app.py");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, std::optional<std::string>("caf\xc3\xa9 = 1\n"));
  // Symbolic links and directories are not sources: absent, like a missing file.
  for (const char* path : {"missing.py", "link.py", "dangling.py", "app.py/sub.py", "dir.py"}) {
    // Each of these is a missing path, a link (dangling or not), a path under a regular file, or a
    // directory, and each gives success with no value.
    auto absent = read_file_version(root, ":worktree", path);
    ASSERT_TRUE(absent.ok()) << path << ": " << absent.error().message;
    EXPECT_FALSE(absent->has_value()) << path;
  }

  auto bad = read_file_version(root, ":worktree", "bad.py");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, prefix + "bad.py");
  // Unlike reading through git, a working-tree file with invalid UTF-8 is an error, with the
  // decoder's message as its cause.
  EXPECT_EQ(bad.error().causes, std::vector<std::string>{"stream did not contain valid UTF-8"});

  // Root is not stopped by permission bits, so the denied case runs only for other users.
  if (::geteuid() != 0) {
    repo.write("secret.py", "x\n");
    std::filesystem::permissions(repo.dir() / "secret.py", std::filesystem::perms::none);
    auto denied = read_file_version(root, ":worktree", "secret.py");
    ASSERT_FALSE(denied.ok());
    EXPECT_EQ(denied.error().causes, std::vector<std::string>{"Permission denied (os error 13)"});
  }
}

TEST_F(RepositoryFiles, OddPathsAreListedAndReadAsTheirExactBytes) {
  // Each file's content holds its path's length, so a read that returned another file's bytes
  // would usually mismatch.
  for (const std::string& path : testing::odd_python_paths())
    repo.write(path, "name = " + std::to_string(path.size()) + "\n");
  repo.commit("odd names");
  // An untracked name with é, a tab and 0xFF, expected only in the working-tree listing.
  const std::string untracked = "new \xc3\xa9\t\xff.py";
  repo.write(untracked, "u = 1\n");

  auto tree = list_python_files(runner(), "HEAD");
  ASSERT_TRUE(tree.ok()) << tree.error().message;
  auto worktree = list_python_files(runner(), ":worktree");
  ASSERT_TRUE(worktree.ok()) << worktree.error().message;
  Files expected = testing::odd_python_paths();
  std::sort(expected.begin(), expected.end());
  Files listed = paths_of(*tree);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
  expected.push_back(untracked);
  std::sort(expected.begin(), expected.end());
  listed = paths_of(*worktree);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);

  for (const ListedFile& file : *tree) {
    const std::string text = "name = " + std::to_string(file.path.size()) + "\n";
    // The listed id must equal what git resolves for HEAD:path. shell_quote carries the odd bytes
    // through the shell unchanged.
    EXPECT_EQ(file.oid, trim_ws(repo.git("rev-parse HEAD:" + testing::shell_quote(file.path))));
    for (const char* revision : {"HEAD", ":worktree"}) {
      auto read = read_file_version(runner(), revision, file.path);
      ASSERT_TRUE(read.ok()) << revision << " " << file.path << ": " << read.error().message;
      EXPECT_EQ(*read, std::optional<std::string>(text)) << revision << " " << file.path;
    }
  }
}

TEST_F(RepositoryFiles, ShowMessagesNameThePathWithInvalidUtf8Replaced) {
  repo.write("a.py", "x = 1\n");
  repo.commit("base");
  // The path's 0xFF byte appears in the message as the replacement character.
  auto nowhere = read_file_version(runner(), "HEAD", "gone\xff.py");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error().message.rfind("git show HEAD:gone\xef\xbf\xbd.py failed: ", 0), 0u)
      << nowhere.error().message;
  repo.write("bad\xff.py", "\xff\n");
  auto bad = read_file_version(runner(), ":worktree", "bad\xff.py");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message,
            "failed to read working tree file " + repo.dir().string() + "/bad\xef\xbf\xbd.py");
}

// Only regular files are sources: a committed symbolic link or submodule is left out like a
// missing file, and so is the same thing in the working tree.
TEST_F(RepositoryFiles, SymbolicLinksSubmodulesAndSpecialFilesAreNotSources) {
  repo.write("app.py", "x = 1\n");
  repo.write("tool.py", "y = 2\n");
  // Adding the owner execute bit makes tool.py commit as mode 100755, which is checked below.
  std::filesystem::permissions(repo.dir() / "tool.py", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  repo.write("real/inner.py", "z = 3\n");
  std::filesystem::create_symlink("app.py", repo.dir() / "link.py");
  // A link to /proc/self/environ must read as absent, so the link is never followed.
  std::filesystem::create_symlink("/proc/self/environ", repo.dir() / "proc.py");
  std::filesystem::create_symlink("real", repo.dir() / "via");
  repo.commit("base");
  // Puts a gitlink (mode 160000) for lib.py in the index only, with no submodule checked out
  // behind it.
  repo.git("update-index --add --cacheinfo 160000," + std::string(40, '1') + ",lib.py");
  repo.git("commit -q -m gitlink");
  ASSERT_EQ(repo.git("ls-tree HEAD link.py").substr(0, 6), "120000");

  auto tree = list_python_files(runner(), "HEAD");
  ASSERT_TRUE(tree.ok()) << tree.error().message;
  EXPECT_EQ(paths_of(*tree), (Files{"app.py", "real/inner.py", "tool.py"}));
  // After git's sorting, tool.py is third. Its mode is carried through from the tree listing.
  EXPECT_EQ((*tree)[2].mode, std::optional<std::string>("100755"));

  // In the working tree: the links as committed, a pipe, and a tracked directory that became a
  // link to a directory holding the same file.
  ASSERT_EQ(::mkfifo((repo.dir() / "pipe.py").c_str(), 0644), 0);
  std::filesystem::rename(repo.dir() / "real", repo.dir() / "moved");
  // real is now a link to moved. moved/inner.py is an untracked regular file and is listed, while
  // real/inner.py, reached through the link, is not.
  std::filesystem::create_symlink("moved", repo.dir() / "real");
  auto worktree = list_python_files(runner(), ":worktree");
  ASSERT_TRUE(worktree.ok()) << worktree.error().message;
  Files listed = paths_of(*worktree);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (Files{"app.py", "moved/inner.py", "tool.py"}));
  for (const char* path :
       {"link.py", "proc.py", "via/inner.py", "real/inner.py", "pipe.py", "lib.py"}) {
    auto read = read_file_version(runner(), ":worktree", path);
    ASSERT_TRUE(read.ok()) << path << ": " << read.error().message;
    EXPECT_FALSE(read->has_value()) << path;
  }
}

// Runs `body` without root's override of file permissions: as user nobody when the tests run
// as root (only the effective ids change, and they come back afterwards).
template <typename Body>
void without_root_override(Body body) {
  // Without root there is no override to drop, so the body runs as is.
  if (::geteuid() != 0) {
    body();
    return;
  }
  // The group goes first. Once the effective user is nobody, the process may no longer change its
  // group. Restoring reverses the order for the same reason.
  ASSERT_EQ(::setegid(65534), 0);
  ASSERT_EQ(::seteuid(65534), 0);
  body();
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(::setegid(0), 0);
}

// A listed path that cannot be examined (its directory denies search) is an error, never a
// deleted file. git is a stand-in that lists the path, so the check needs no repository.
TEST(WorkingTreeListing, UnexaminablePathIsAnErrorNotADeletion) {
  testing::FakeGit git("printf 'open.py\\0locked/x.py\\0'");
  // mkdtemp makes the folder 0700. Opening it up lets user nobody reach it when the body runs as
  // that user.
  std::filesystem::permissions(git.dir(), std::filesystem::perms::all);
  std::filesystem::create_directories(git.dir() / "locked");
  std::ofstream(git.dir() / "locked/x.py") << "x = 1\n";
  std::ofstream(git.dir() / "open.py") << "y = 2\n";
  // The locked folder denies search, so examining locked/x.py fails with EACCES.
  std::filesystem::permissions(git.dir() / "locked", std::filesystem::perms::none);
  const GitRunner runner{git.dir().string()};
  const std::string message =
      "failed to read working tree file " + git.dir().string() + "/locked/x.py";

  without_root_override([&] {
    // The whole listing fails rather than dropping x.py, even though open.py is readable. The
    // error names the joined path.
    auto listed = list_python_files(runner, ":worktree");
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().message, message);
    EXPECT_EQ(listed.error().causes, std::vector<std::string>{"Permission denied (os error 13)"});
    auto read = read_file_version(runner, ":worktree", "locked/x.py");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, message);
  });
  // Gives back search permission so FakeGit's destructor can remove the folder.
  std::filesystem::permissions(git.dir() / "locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace velquorin
