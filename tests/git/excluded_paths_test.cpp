// Excluded paths: the pathspecs made from gitignore-style patterns, and what git then leaves
// out of each listing (revision, working tree with untracked files, changed files).
#include "git/excluded_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "git/changed_files.hpp"
#include "git/repository_files.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using Paths = std::vector<std::string>;

TEST(ExcludePathspecs, GitignoreFormsBecomeTopLevelGlobs) {
  struct Case {
    const char* pattern;
    Paths pathspecs;
  };
  const Case cases[] = {
      {"fixtures", {":(top,exclude,glob)**/fixtures", ":(top,exclude,glob)**/fixtures/**"}},
      {"fixtures/", {":(top,exclude,glob)**/fixtures/**"}},
      {"/build", {":(top,exclude,glob)build", ":(top,exclude,glob)build/**"}},
      {"//build//", {":(top,exclude,glob)build/**"}},
      {"tests/data", {":(top,exclude,glob)tests/data", ":(top,exclude,glob)tests/data/**"}},
      {"*.gen.py", {":(top,exclude,glob)**/*.gen.py", ":(top,exclude,glob)**/*.gen.py/**"}},
      {"/", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exclude_pathspecs({c.pattern}), c.pathspecs) << c.pattern;
  EXPECT_EQ(limited_to({"ls-files"}, {}), Paths{"ls-files"});
  EXPECT_EQ(limited_to({"ls-files"}, {"x"}), (Paths{"ls-files", "--", "x"}));
}

const Paths kTracked = {"a.py",
                        "pkg/a.py",
                        "fixtures/bad.py",
                        "pkg/fixtures/bad.py",
                        "pkg/fixtures.py",
                        "pkg/data/fixtures/deep/x.py",
                        "gen/one.gen.py",
                        "top.gen.py",
                        "build/out.py",
                        "pkg/build/out.py",
                        "doc/a1.py",
                        "doc/ab.py"};

class ExcludedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& path : kTracked)
      repo.write(path, "x = 1\n");
    repo.commit("base");
    repo.git(
        "branch empty $(git commit-tree $(git hash-object -t tree -w --stdin </dev/null) "
        "-m empty)");
  }
  GitRunner runner() const { return GitRunner{repo.dir().string()}; }

  // Sorted paths of a listing, or the error.
  Paths listed(const std::string& revision, const std::vector<std::string>& patterns) const {
    auto files = list_python_files(runner(), revision, exclude_pathspecs(patterns));
    if (!files) return {"error: " + files.error().message};
    Paths out;
    for (const ListedFile& file : *files)
      out.push_back(file.path);
    std::sort(out.begin(), out.end());
    return out;
  }
  Paths changed(const std::string& base, const std::string& head,
                const std::vector<std::string>& patterns) const {
    auto changes = list_changed_files(runner(), base, head, exclude_pathspecs(patterns));
    if (!changes) return {"error: " + changes.error().message};
    Paths out;
    for (const FileChange& change : *changes)
      out.push_back(change.path);
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::TempRepo repo;
};

// Tracked paths minus `excluded`, sorted.
Paths all_but(const Paths& excluded, Paths extra = {}) {
  Paths out = extra;
  for (const std::string& path : kTracked)
    if (std::find(excluded.begin(), excluded.end(), path) == excluded.end()) out.push_back(path);
  std::sort(out.begin(), out.end());
  return out;
}

// The same patterns leave out the same paths of a revision, of the working tree and of the
// changed files.
TEST_F(ExcludedPaths, GitignoreSemanticsInEveryListing) {
  struct Case {
    std::vector<std::string> patterns;
    Paths excluded;
  };
  const Case cases[] = {
      {{"fixtures/"}, {"fixtures/bad.py", "pkg/fixtures/bad.py", "pkg/data/fixtures/deep/x.py"}},
      {{"a.py"}, {"a.py", "pkg/a.py"}},
      {{"/a.py"}, {"a.py"}},
      {{"/build"}, {"build/out.py"}},
      {{"build/"}, {"build/out.py", "pkg/build/out.py"}},
      {{"pkg/fixtures"}, {"pkg/fixtures/bad.py"}},
      {{"*.gen.py"}, {"gen/one.gen.py", "top.gen.py"}},
      {{"pkg/**/x.py", "**/deep"}, {"pkg/data/fixtures/deep/x.py"}},
      {{"doc/a?.py"}, {"doc/a1.py", "doc/ab.py"}},
      {{"doc/a[0-9].py"}, {"doc/a1.py"}},
      {{"fix*/"}, {"fixtures/bad.py", "pkg/fixtures/bad.py", "pkg/data/fixtures/deep/x.py"}},
      {{"*"}, kTracked},
      {{"nothing/"}, {}},
  };
  for (const Case& c : cases) {
    const std::string label = c.patterns.front();
    EXPECT_EQ(listed("HEAD", c.patterns), all_but(c.excluded)) << label;
    EXPECT_EQ(listed(":worktree", c.patterns), all_but(c.excluded)) << label;
    EXPECT_EQ(changed("empty", "HEAD", c.patterns), all_but(c.excluded)) << label;
  }
}

TEST_F(ExcludedPaths, UntrackedFilesAreLeftOutToo) {
  repo.write("fixtures/new_bad.py", "def f(:\n");
  repo.write("pkg/new.py", "x = 2\n");
  repo.write("a.py", "x = 3\n");
  repo.write("fixtures/bad.py", "x = 4\n");
  EXPECT_EQ(listed(":worktree", {"fixtures/"}),
            all_but({"fixtures/bad.py", "pkg/fixtures/bad.py", "pkg/data/fixtures/deep/x.py"},
                    {"pkg/new.py"}));
  EXPECT_EQ(changed("HEAD", ":worktree", {"fixtures/"}), (Paths{"a.py", "pkg/new.py"}));
  EXPECT_EQ(changed("HEAD", ":worktree", {}),
            (Paths{"a.py", "fixtures/bad.py", "fixtures/new_bad.py", "pkg/new.py"}));
}

// With exclusions a revision is listed through diff-tree: the same ids and order as ls-tree,
// and the same refusal of an unknown revision (in diff-tree's words).
TEST_F(ExcludedPaths, RevisionListingKeepsIdsAndOrder) {
  auto plain = list_python_files(runner(), "HEAD");
  auto limited = list_python_files(runner(), "HEAD", exclude_pathspecs({"nothing/"}));
  ASSERT_TRUE(plain.ok() && limited.ok());
  EXPECT_EQ(*plain, *limited);
  auto unknown = list_python_files(runner(), "nope", exclude_pathspecs({"x"}));
  ASSERT_FALSE(unknown.ok());
  EXPECT_NE(unknown.error().message.find("failed: fatal: "), std::string::npos)
      << unknown.error().message;
}

TEST(ParseAddedListing, KeepsRegularPythonBlobsAndRefusesOtherEntries) {
  using namespace std::string_literals;
  const std::string zero(40, '0');
  const std::string oid(40, 'a');
  const std::string listing = ":000000 100644 " + zero + " " + oid + " A\0a.py\0"s +
                              ":000000 120000 " + zero + " " + oid + " A\0link.py\0"s +
                              ":000000 160000 " + zero + " " + oid + " A\0sub.py\0"s +
                              ":000000 100755 " + zero + " " + oid + " A\0README\0"s;
  auto files = parse_added_listing(listing);
  ASSERT_TRUE(files.ok()) << files.error().message;
  EXPECT_EQ(*files, (std::vector<ListedFile>{{"a.py", oid, "100644"}}));
  for (const std::string& bad :
       {":000000 100644 " + zero + " " + oid + " M\0a.py\0"s,
        ":000000 100644 " + zero + " " + oid + " A\0"s, "100644 " + oid + "\0a.py\0"s,
        ":000000 100644 " + zero + " XYZ A\0a.py\0"s}) {
    auto refused = parse_added_listing(bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().message.rfind("unsupported git diff-tree entry: ", 0), 0u);
  }
}

}  // namespace
}  // namespace velquorin
