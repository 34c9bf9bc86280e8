// How the base revision is chosen: git's three-dot form compares the merge base with the right
// side, and without a chosen base a repository without "main" falls back to master or the
// remote's default branch.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::run_velquorin;
using testing::shell_quote;
using testing::TempRepo;

namespace fs = std::filesystem;

// main and feature after feature branched off; main moved on since.
class ThreeDotRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/util.py", "def slug(text):\n    return text\n");
    repo.commit("base");
    repo.git("checkout -q -b feature");
    repo.write("pkg/util.py", "def slug(text, sep='-'):\n    return text\n");
    repo.write("pkg/feat.py", "def feat():\n    return 1\n");
    repo.commit("feature");
    repo.git("checkout -q main");
    repo.write("pkg/later.py", "def later():\n    return 3\n");
    repo.commit("later on main");
    merge_base = repo.git("merge-base main feature");
    merge_base.pop_back();
  }

  CommandOutput run(const std::string& range) {
    return run_velquorin(repo.dir(), {range, "--detail", "full"});
  }

  TempRepo repo;
  std::string merge_base;
};

TEST_F(ThreeDotRanges, CompareTheMergeBaseWithTheRightSide) {
  const std::pair<std::string, std::string> cases[] = {
      {"main...feature", merge_base + "..feature"},
      // An empty side is HEAD (main here).
      {"...feature", merge_base + "..feature"},
      {"feature...", merge_base + "..HEAD"},
      {"feature...main", merge_base + "..main"},
      {"...", "HEAD..HEAD"},
  };
  for (const auto& [range, same_as] : cases) {
    const auto three = run(range);
    const auto two = run(same_as);
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(three.status, 0) << range << ": " << three.err;
    EXPECT_EQ(three.err, "");
    EXPECT_EQ(three.out, two.out) << range;
  }
  // The same holds for an empty side of the two-dot form.
  const std::pair<std::string, std::string> two_dots[] = {
      {"feature..", "feature..HEAD"},
      {"..feature", "HEAD..feature"},
      {"..", "HEAD..HEAD"},
  };
  for (const auto& [range, same_as] : two_dots) {
    const auto short_form = run(range);
    EXPECT_EQ(short_form.status, 0) << range << ": " << short_form.err;
    EXPECT_EQ(short_form.err, "");
    EXPECT_EQ(short_form.out, run(same_as).out) << range;
  }
  // The point of the form: main's later work is not part of the feature's report.
  EXPECT_EQ(run("main...feature").out.find("later"), std::string::npos);
  EXPECT_NE(run("main..feature").out.find("later"), std::string::npos);
}

TEST_F(ThreeDotRanges, FailuresOfTheMergeBase) {
  repo.git("checkout -q --orphan other");
  repo.write("pkg/util.py", "def unrelated():\n    pass\n");
  repo.commit("unrelated history");
  repo.git("checkout -q main");
  const std::pair<std::string, std::string> cases[] = {
      {"main...other", "Error: no merge base between main and other\n"},
      {"other...", "Error: no merge base between other and HEAD\n"},
      {"main...nope",
       "Error: git merge-base main nope failed: fatal: Not a valid object name nope\n"},
      // Control characters of a revision text are escaped wherever a message quotes it (git
      // writes its own "?" for them).
      {"main...no\x1b[2Jpe",
       "Error: git merge-base main no\\x1b[2Jpe failed: fatal: Not a valid object name no?[2Jpe\n"},
  };
  for (const auto& [range, message] : cases) {
    const auto out = run(range);
    EXPECT_EQ(out.status, 1) << range;
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err, message);
  }
}

// The branch "feature" checked out while main has moved on: without RANGE the run compares from
// where feature left main, as a pull request does, in commit and working-tree mode alike.
class BranchBehindMain : public ThreeDotRanges {
 protected:
  void SetUp() override {
    ThreeDotRanges::SetUp();
    repo.git("checkout -q feature");
    repo.write("pkg/feat.py", "def feat():\n    return 2\n");
  }
};

TEST_F(BranchBehindMain, ComparesFromTheMergeBase) {
  const std::vector<std::string> full = {"--detail", "full"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), full.begin(), full.end());
    return args;
  };
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      // Discovered base ("main"), chosen base, base from the settings; commit mode.
      {{}, {merge_base + "..HEAD"}},
      {{"--base", "main"}, {merge_base + "..HEAD"}},
      {{"--config", "settings.toml"}, {merge_base + "..HEAD"}},
      {{"--base", "main", "--head", "feature"}, {merge_base + "..feature"}},
      // Working-tree mode.
      {{"--head", ":worktree"}, {merge_base}},
      {{"--base", "main", "--head", ":worktree"}, {merge_base}},
  };
  repo.write("settings.toml", "[tool.velquorin]\nbase = \"main\"\n");
  for (const auto& [implicit, explicit_range] : cases) {
    const auto found = run_velquorin(repo.dir(), with(implicit));
    const auto given = run_velquorin(repo.dir(), with(explicit_range));
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(found.out, given.out) << implicit.size();
    // main's later work never shows up reversed as a deletion.
    EXPECT_EQ(found.out.find("later"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("pkg/util.py::slug"), std::string::npos) << found.out;
  }
  // A RANGE keeps git's meaning: the two tips.
  EXPECT_NE(run_velquorin(repo.dir(), with({"main..feature"})).out.find("later"),
            std::string::npos);
  EXPECT_NE(run_velquorin(repo.dir(), with({"main"})).out.find("later"), std::string::npos);
}

// The base an ancestor of the head (the common case), or no merge base at all: the run is the
// two-tip comparison, with the base text as given.
TEST_F(BranchBehindMain, AncestorOrUnrelatedBaseStaysAsGiven) {
  repo.git("branch behind " + merge_base);
  repo.git("checkout -q --orphan other");
  repo.write("pkg/util.py", "def unrelated():\n    pass\n");
  repo.commit("unrelated history");
  repo.git("checkout -q feature");
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"--base", "behind"}, {"behind..HEAD"}},
      {{"--base", "behind", "--head", ":worktree"}, {"behind"}},
      {{"--base", "other"}, {"other..HEAD"}},
      {{"--base", "other", "--head", ":worktree"}, {"other"}},
  };
  for (const auto& [implicit, explicit_range] : cases) {
    const auto found = run_velquorin(repo.dir(), implicit);
    const auto given = run_velquorin(repo.dir(), explicit_range);
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(found.out, given.out);
  }
  // git's message names the base as given.
  const auto unknown = run_velquorin(repo.dir(), {"--base", "nope"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err.rfind(
                "Error: git diff --name-status --find-renames -z nope..HEAD -- failed: ", 0),
            0u)
      << unknown.err;
}

TEST_F(BranchBehindMain, RangesOutsideRangeAreCommandLineErrors) {
  repo.write("pyproject.toml", "[tool.velquorin]\nbase = \"main..feature\"\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--base", "main..feature", "--no-config"}, "'--base <BASE>'"},
      {{"--head", "main...feature", "--no-config"}, "'--head <HEAD>'"},
      {{}, "'base' in [tool.velquorin]"},
  };
  for (const auto& [args, names] : cases) {
    const auto out = run_velquorin(repo.dir(), args);
    EXPECT_EQ(out.status, 2) << names;
    EXPECT_EQ(out.out, "");
    EXPECT_NE(out.err.find(names), std::string::npos) << out.err;
    EXPECT_NE(out.err.find("give BASE..HEAD or BASE...HEAD as RANGE"), std::string::npos)
        << out.err;
  }
}

// Makes a plain temporary folder, removed with the record.
struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/velquorin-clones-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

class BaseDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    origin.write("pkg/util.py", "def slug(text):\n    return text\n");
    origin.commit("base");
  }

  // A clone of `origin` on a new branch "work" with one commit and no local main.
  fs::path clone_without_main() {
    const fs::path clone = clones.path / "clone";
    testing::run_shell(clones.path, "git clone -q " + shell_quote(origin.dir().string()) +
                                        " clone && cd clone && git checkout -q -b work && "
                                        "git branch -q -D main");
    commit_change(clone);
    return clone;
  }

  // Changes pkg/util.py in `dir` and commits it, leaving a working-tree change on top.
  static void commit_change(const fs::path& dir) {
    testing::run_shell(dir,
                       "printf 'def slug(text, sep=1):\\n    return text\\n' >pkg/util.py && "
                       "git -c user.name=t -c user.email=t@example.com commit -qam change && "
                       "printf 'def extra():\\n    pass\\n' >pkg/extra.py");
  }

  // The default run equals the run with `base` given, in both modes.
  static void expect_base(const fs::path& dir, const std::string& base) {
    const std::pair<std::vector<std::string>, std::vector<std::string>> runs[] = {
        {{}, {base + "..HEAD"}},
        {{"--head", ":worktree"}, {base}},
    };
    for (const auto& [implicit, chosen] : runs) {
      const auto found = run_velquorin(dir, implicit);
      const auto given = run_velquorin(dir, chosen);
      ASSERT_EQ(given.status, 0) << given.err;
      ASSERT_NE(given.out.find("pkg/util.py::slug"), std::string::npos) << given.out;
      EXPECT_EQ(found.status, 0) << found.err;
      EXPECT_EQ(found.err, "");
      EXPECT_EQ(found.out, given.out) << base;
    }
  }

  TempRepo origin;
  TempDir clones;
};

TEST_F(BaseDiscovery, CloneWithoutLocalMainUsesTheRemotesDefault) {
  const fs::path clone = clone_without_main();
  expect_base(clone, "origin/HEAD");
  // Without origin/HEAD, the remote's main.
  testing::run_shell(clone, "git remote set-head origin -d");
  expect_base(clone, "origin/main");
}

// A candidate that names no commit for any reason gives way to the next one.
TEST_F(BaseDiscovery, CandidatesThatNameNoCommitAreSkipped) {
  const fs::path clone = clone_without_main();
  testing::run_shell(clone, "git symbolic-ref refs/remotes/origin/HEAD refs/remotes/origin/gone");
  expect_base(clone, "origin/main");
  // A tag "main" naming a tree, then a blob, in a repository whose branch is master.
  origin.git("branch -m master");
  origin.git("checkout -q -b work");
  commit_change(origin.dir());
  origin.git("tag main master^{tree}");
  expect_base(origin.dir(), "master");
  origin.git("tag -f main master:pkg/util.py");
  expect_base(origin.dir(), "master");
}

TEST_F(BaseDiscovery, MasterRepository) {
  origin.git("branch -m master");
  origin.git("checkout -q -b work");
  commit_change(origin.dir());
  expect_base(origin.dir(), "master");
}

TEST_F(BaseDiscovery, MainWinsAndAChosenBaseIsNeverReplaced) {
  origin.git("branch master");
  origin.git("checkout -q -b work");
  commit_change(origin.dir());
  origin.git("branch -f main work");
  // main exists (equal to HEAD): the report shows no change, though master differs.
  const auto plain = run_velquorin(origin.dir(), {});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, run_velquorin(origin.dir(), {"main..HEAD"}).out);
  // A chosen base that names nothing is git's error, not a discovered base.
  origin.git("branch -D main");
  const auto chosen = run_velquorin(origin.dir(), {"--base", "main"});
  EXPECT_EQ(chosen.status, 1);
  EXPECT_EQ(
      chosen.err.rfind("Error: git diff --name-status --find-renames -z main..HEAD -- failed: ", 0),
      0u)
      << chosen.err;
}

TEST_F(BaseDiscovery, NothingToFallBackTo) {
  origin.git("branch -m trunk");
  // Names every candidate tried, and gives git's word on those it had something to say about.
  origin.git("tag main trunk^{tree}");
  origin.git("symbolic-ref refs/remotes/origin/HEAD refs/remotes/origin/gone");
  const auto broken = run_velquorin(origin.dir(), {});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err.rfind("Error: no base revision: none of main, master, origin/HEAD, "
                             "origin/main, origin/master names a commit; pass --base or set "
                             "base in [tool.velquorin]\n\nCaused by:\n",
                             0),
            0u)
      << broken.err;
  EXPECT_NE(broken.err.find("main^{commit}"), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("origin/HEAD^{commit}"), std::string::npos) << broken.err;
  origin.git("tag -d main");
  origin.git("symbolic-ref -d refs/remotes/origin/HEAD");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--head", ":worktree"}}) {
    const auto out = run_velquorin(origin.dir(), args);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err,
              "Error: no base revision: none of main, master, origin/HEAD, origin/main, "
              "origin/master names a commit; pass --base or set base in [tool.velquorin]\n");
  }
}

}  // namespace
}  // namespace velquorin
