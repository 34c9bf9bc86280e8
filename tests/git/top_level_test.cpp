// Top-level resolution with the real git: a subfolder gives the top level, the top level, a
// bare repository and a git directory give the folder unchanged, and outside a repository or
// in a missing folder git's failure is the error.
#include "git/top_level.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::shell_quote;
using testing::TempRepo;

namespace fs = std::filesystem;

TEST(ResolveTopLevel, FolderInsideTheWorkTreeGivesTheTopLevel) {
  TempRepo repo;
  repo.write("pkg/deep/mod.py", "x = 1\n");
  repo.write("caf\xc3\xa9 \xff/mod.py", "x = 1\n");
  repo.commit("base");
  const std::string top = repo.dir().string();
  struct Case {
    std::string folder;
    std::string expected;
  };
  const Case cases[] = {
      {top, top},
      {top + "/pkg", top},
      {top + "/pkg/deep/", top},
      // A folder git does not track yet is inside the work tree all the same.
      {top + "/untracked", top},
      // Any bytes in the folder's name reach git and come back unchanged.
      {top + "/caf\xc3\xa9 \xff", top},
      // A git directory has no prefix: nothing changes.
      {top + "/.git", top + "/.git"},
      {top + "/.git/refs", top + "/.git/refs"},
  };
  fs::create_directories(repo.dir() / "untracked");
  for (const Case& c : cases) {
    auto resolved = resolve_top_level(GitRunner{c.folder});
    ASSERT_TRUE(resolved.ok()) << c.folder << ": " << resolved.error().message;
    EXPECT_EQ(*resolved, c.expected) << c.folder;
  }
  // A top level whose name ends in a carriage return keeps it: only git's "\n" is dropped.
  const fs::path odd = repo.dir() / "odd\r";
  fs::create_directories(odd / "sub");
  repo.git("init -q " + testing::shell_quote(odd.string()));
  auto in_odd = resolve_top_level(GitRunner{(odd / "sub").string()});
  ASSERT_TRUE(in_odd.ok()) << in_odd.error().message;
  EXPECT_EQ(*in_odd, odd.string());

  // At the top level the relative root is kept as given (messages keep "./path").
  const fs::path here = fs::current_path();
  fs::current_path(top);
  auto dot = resolve_top_level(GitRunner{"."});
  fs::current_path(here);
  ASSERT_TRUE(dot.ok()) << dot.error().message;
  EXPECT_EQ(*dot, ".");
}

TEST(ResolveTopLevel, BareRepositoryIsKept) {
  TempRepo repo;
  repo.commit("base");
  const std::string bare = repo.dir().string() + "/bare.git";
  repo.git("clone -q --bare . " + shell_quote(bare));
  auto resolved = resolve_top_level(GitRunner{bare});
  ASSERT_TRUE(resolved.ok()) << resolved.error().message;
  EXPECT_EQ(*resolved, bare);
}

TEST(ResolveTopLevel, FailuresNameTheCommand) {
  char pattern[] = "/tmp/velquorin-norepo-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path outside(pattern);
  auto not_a_repository = resolve_top_level(GitRunner{outside.string()});
  ASSERT_FALSE(not_a_repository.ok());
  EXPECT_EQ(not_a_repository.error().message,
            "git rev-parse --show-prefix failed: fatal: not a git repository (or any of the "
            "parent directories): .git");
  EXPECT_TRUE(not_a_repository.error().causes.empty());

  auto missing = resolve_top_level(GitRunner{(outside / "gone").string()});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "failed to run git rev-parse --show-prefix");
  EXPECT_EQ(missing.error().causes,
            std::vector<std::string>{"No such file or directory (os error 2)"});
  fs::remove_all(outside);
}

}  // namespace
}  // namespace velquorin
