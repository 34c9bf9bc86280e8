// Excluded paths: gitignore-style patterns compiled into lookups, and what they leave out of
// each listing (revision, working tree with untracked files, changed files).
#include "git/excluded_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "git/changed_files.hpp"
#include "git/repository_files.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using Paths = std::vector<std::string>;

// Each pattern kind through its own lookup: names, suffixes, prefixes, anchored folders and
// the patterns matched on their own, with files-only and folders-only forms.
TEST(IsExcluded, EveryLookupKeepsGitignoreForms) {
  // One case is a pattern list, a slash-separated path and whether that path must be excluded.
  struct Case {
    Paths patterns;
    const char* path;
    bool excluded;
  };
  // A trailing slash matches folders only, so "fixtures/" leaves out files under a/fixtures but
  // not a path ending in fixtures itself. A leading slash, or a slash inside the pattern, anchors
  // it at the root. "a//b" matches nothing, yet extra slashes around "build" still anchor and mark
  // a folder. An unusable pattern such as "[" does not stop "x/" from excluding. An empty list
  // excludes nothing.
  const Case cases[] = {
      {{"fixtures"}, "fixtures", true},
      {{"fixtures"}, "a/fixtures/b.py", true},
      {{"fixtures/"}, "a/fixtures", false},
      {{"fixtures/"}, "a/fixtures/b.py", true},
      {{"*_pb2.py"}, "pkg/x_pb2.py", true},
      {{"*_pb2.py"}, "pkg/x_pb2.pyc", false},
      {{"*_pb2.py/"}, "pkg/x_pb2.py", false},
      {{"test_*"}, "a/test_x.py", true},
      {{"test_*/"}, "a/test_x.py", false},
      {{"test_*/"}, "test_x/a.py", true},
      {{"/build"}, "build/x.py", true},
      {{"/build"}, "a/build/x.py", false},
      {{"tests/fixtures/"}, "tests/fixtures/x.py", true},
      {{"tests/fixtures/"}, "tests/fixtures", false},
      {{"tests/fixtures"}, "tests/fixtures", true},
      {{"a//b"}, "a/b/c.py", false},
      {{"//build//"}, "build/x.py", true},
      {{"doc/a?.py"}, "doc/ab.py", true},
      {{"doc/a?.py/"}, "doc/ab.py", false},
      {{"a*b"}, "x/aXb/y.py", true},
      {{"[", "x/"}, "x/y.py", true},
      {{"*.gen.py", "/build", "fixtures/", "doc/*"}, "src/fixtures/bad.py", true},
      {{"*.gen.py", "/build", "fixtures/", "doc/*"}, "src/fixture.py", false},
      {{}, "a.py", false},
  };
  // Each case compiles its own set, so patterns from one case never reach another.
  for (const Case& c : cases) {
    EXPECT_EQ(is_excluded(compile_excludes(c.patterns), c.path), c.excluded)
        << c.patterns.front() << " " << c.path;
  }
}

// A rename with one side excluded is the other side's addition or deletion.
TEST(WithoutExcluded, RenamesAcrossTheBoundaryKeepTheirKeptSide) {
  // For a rename, path is the new name and the third field is the old one. If only the new side is
  // kept, the change becomes an addition of it. If only the old side is kept, it becomes a
  // deletion of the old path. When both sides are excluded the rename is dropped, and an excluded
  // modification is dropped too.
  const ExcludeSet set = compile_excludes({"gen/"});
  const std::vector<FileChange> changes = {
      {ChangeStatus::renamed, "src/a.py", "gen/a.py"},
      {ChangeStatus::renamed, "gen/b.py", "src/b.py"},
      {ChangeStatus::renamed, "gen/c.py", "gen/old_c.py"},
      {ChangeStatus::renamed, "src/d.py", "src/old_d.py"},
      {ChangeStatus::modified, "gen/e.py", std::nullopt},
  };
  EXPECT_EQ(without_excluded(changes, set),
            (std::vector<FileChange>{{ChangeStatus::added, "src/a.py", std::nullopt},
                                     {ChangeStatus::deleted, "src/b.py", std::nullopt},
                                     {ChangeStatus::renamed, "src/d.py", "src/old_d.py"}}));
}

// "fixtures" appears as a root folder, a nested folder, a deep folder and a file stem
// (pkg/fixtures.py), which folder patterns must not catch. "build" appears at the root and nested,
// to test anchoring. doc/a1.py and doc/ab.py separate "?" from a digit range.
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
    // Branch "empty" points at a commit of the empty tree, which hash-object writes from empty
    // input. Diffing empty..HEAD therefore lists every tracked file as an addition.
    repo.git(
        "branch empty $(git commit-tree $(git hash-object -t tree -w --stdin </dev/null) "
        "-m empty)");
  }
  GitRunner runner() const { return GitRunner{repo.dir().string()}; }

  // Sorted paths of a listing, or the error.
  Paths listed(const std::string& revision, const std::vector<std::string>& patterns) const {
    const ExcludeSet set = compile_excludes(patterns);
    auto files = list_python_files(runner(), revision, &set);
    if (!files) return {"error: " + files.error().message};
    Paths out;
    for (const ListedFile& file : *files)
      out.push_back(file.path);
    std::sort(out.begin(), out.end());
    return out;
  }
  // For renames the new path is collected. Results are sorted so they compare directly with
  // all_but.
  Paths changed(const std::string& base, const std::string& head,
                const std::vector<std::string>& patterns) const {
    const ExcludeSet set = compile_excludes(patterns);
    auto changes = list_changed_files(runner(), base, head, &set);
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
  // "**" reaches any depth, and "[0-9]" keeps doc/a1.py apart from doc/ab.py. "*" excludes every
  // tracked path, so each listing is empty. "nothing/" matches no path and leaves every listing
  // whole.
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
  // Every case is checked against the revision listing, the working-tree listing and the changed
  // files since the empty commit. All three must leave out exactly the same paths.
  for (const Case& c : cases) {
    const std::string label = c.patterns.front();
    EXPECT_EQ(listed("HEAD", c.patterns), all_but(c.excluded)) << label;
    EXPECT_EQ(listed(":worktree", c.patterns), all_but(c.excluded)) << label;
    EXPECT_EQ(changed("empty", "HEAD", c.patterns), all_but(c.excluded)) << label;
  }
}

// The working tree gets two untracked files and edits to a.py and fixtures/bad.py. Only the
// changes outside fixtures/ may appear.
TEST_F(ExcludedPaths, UntrackedFilesAreLeftOutToo) {
  repo.write("fixtures/new_bad.py", "def f(:\n");
  repo.write("pkg/new.py", "x = 2\n");
  repo.write("a.py", "x = 3\n");
  repo.write("fixtures/bad.py", "x = 4\n");
  // The untracked pkg/new.py joins the listing, while the untracked fixtures/new_bad.py is left
  // out like the tracked fixtures files.
  EXPECT_EQ(listed(":worktree", {"fixtures/"}),
            all_but({"fixtures/bad.py", "pkg/fixtures/bad.py", "pkg/data/fixtures/deep/x.py"},
                    {"pkg/new.py"}));
  EXPECT_EQ(changed("HEAD", ":worktree", {"fixtures/"}), (Paths{"a.py", "pkg/new.py"}));
  // Without patterns, all four changes appear: both edits and both untracked files.
  EXPECT_EQ(changed("HEAD", ":worktree", {}),
            (Paths{"a.py", "fixtures/bad.py", "fixtures/new_bad.py", "pkg/new.py"}));
}

// With exclusions a revision is still listed by ls-tree: the same ids and order, and the same
// refusal of an unknown revision.
TEST_F(ExcludedPaths, RevisionListingKeepsIdsAndOrder) {
  // "nothing/" excludes no path, so the filtered listing must equal the unfiltered one, including
  // ids and order. An unknown revision must still fail with git's "fatal:" message rather than
  // return an empty list.
  auto plain = list_python_files(runner(), "HEAD");
  const ExcludeSet nothing = compile_excludes({"nothing/"});
  auto limited = list_python_files(runner(), "HEAD", &nothing);
  ASSERT_TRUE(plain.ok() && limited.ok());
  EXPECT_EQ(*plain, *limited);
  const ExcludeSet x = compile_excludes({"x"});
  auto unknown = list_python_files(runner(), "nope", &x);
  ASSERT_FALSE(unknown.ok());
  EXPECT_NE(unknown.error().message.find("failed: fatal: "), std::string::npos)
      << unknown.error().message;
}

}  // namespace
}  // namespace velquorin
