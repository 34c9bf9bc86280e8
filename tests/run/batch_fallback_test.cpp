// The batched, parallel build must give exactly what a file-by-file build gives: git's
// cat-file failing, names the batch cannot answer, and conflicted working trees.
#include <gtest/gtest.h>

#include "git/fake_git.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::FakeGit;
using testing::read_whole_file;
using testing::run_velquorin;
using testing::TempRepo;

// Base commit holds slugify, a caller and a test; the head changes slugify's signature and adds
// pkg/extra.py.
void write_project(const TempRepo& repo) {
  repo.write("pkg/util.py", "def slugify(text):\n    return text.lower()\n");
  repo.write("pkg/app.py",
             "from pkg.util import slugify\n\n\ndef main():\n    return slugify('A')\n");
  repo.write("tests/test_util.py",
             "from pkg.util import slugify\n\n\ndef test_it():\n    assert slugify('A')\n");
  repo.commit("base");
  repo.write("pkg/util.py", "def slugify(text, sep='-'):\n    return text.lower()\n");
  repo.write("pkg/extra.py", "def added():\n    pass\n");
  repo.commit("head");
}

TEST(BatchFallback, ReadsEachRevisionWithOneBatchAndNoShow) {
  TempRepo repo;
  write_project(repo);
  // The wrapper appends each git subcommand name to a "calls" file beside itself, then runs the
  // real git with the same arguments.
  FakeGit git("echo \"$1\" >> \"$(dirname \"$0\")/calls\"\nexec /usr/bin/git \"$@\"");
  auto out = run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  ASSERT_EQ(out.status, 0) << out.err;
  // The first call asks for the work tree's top level.
  EXPECT_EQ(read_whole_file(git.dir() / "calls"),
            "rev-parse\ndiff\nls-tree\ncat-file\nls-tree\ncat-file\nls-tree\ncat-file\n");
}

TEST(BatchFallback, FailingCatFileFallsBackToShowWithTheSameReport) {
  TempRepo repo;
  write_project(repo);
  const auto expected = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--detail", "full"});
  ASSERT_EQ(expected.status, 0) << expected.err;
  // Every cat-file call fails; the report must still equal the one made just before with the real
  // git.
  FakeGit git("[ \"$1\" = cat-file ] && exit 1\nexec /usr/bin/git \"$@\"");
  const auto out = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--detail", "full"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, expected.out);
}

// Commits a file entry lib.py whose blob this repository lacks.
void commit_missing_blob(const TempRepo& repo) {
  // Stages lib.py with an object id that is not in the object store.
  repo.git("update-index --add --cacheinfo 100644,1111111111111111111111111111111111111111,lib.py");
  // write-tree --missing-ok accepts the absent blob; the new commit, with HEAD as parent, becomes
  // HEAD.
  repo.git(
      "update-ref HEAD \"$(git commit-tree -p HEAD -m missing \"$(git write-tree "
      "--missing-ok)\")\"");
}

TEST(BatchFallback, EntryTheBatchCannotReadGoesThroughShowAndItsError) {
  TempRepo repo;
  repo.write("a.py", "x = 1\n");
  repo.commit("base");
  commit_missing_blob(repo);
  auto out = run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.out, "");
  // The error names git show, so the entry the batch could not read was retried through show, and
  // show's failure ends the run.
  EXPECT_EQ(out.err.rfind("Error: git show HEAD:lib.py failed: ", 0), 0u) << out.err;
}

TEST(BatchFallback, TheBaseSnapshotsErrorWinsOverTheHeads) {
  TempRepo repo;
  repo.write("a.py", "x = 1\n");
  repo.commit("base");
  commit_missing_blob(repo);
  // Both revisions hold the unreadable entry; the base is read first.
  auto out = run_velquorin(repo.dir(), {"HEAD..HEAD~0"});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.err.rfind("Error: git show HEAD:lib.py failed: ", 0), 0u) << out.err;
}

TEST(BatchFallback, ConflictedWorkingTreeCountsEachFileOnce) {
  TempRepo repo;
  repo.write("app.py", "def run():\n    return 1\n");
  repo.commit("base");
  repo.git("checkout -q -b other");
  repo.write("app.py", "def run():\n    return 2\n");
  repo.commit("other");
  repo.git("checkout -q main");
  repo.write("app.py", "def run():\n    return 3\n");
  repo.commit("main");
  // The merge conflicts and leaves markers in app.py; the shell status is not checked because of
  // that.
  testing::run_shell(repo.dir(), "git merge -q other");

  auto refused = run_velquorin(repo.dir(), {"HEAD"});
  EXPECT_EQ(refused.status, 1);
  // The conflicted file is listed once in the refusal.
  EXPECT_NE(refused.err.find("Files with parse errors:\n- app.py\n\nRe-run"), std::string::npos)
      << refused.err;
  auto allowed = run_velquorin(repo.dir(), {"HEAD", "--allow-parse-errors"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  // The allowed run counts that file once too.
  EXPECT_NE(allowed.out.find("parse_errors:\n  files: 1\n"), std::string::npos) << allowed.out;
}

}  // namespace
}  // namespace velquorin
