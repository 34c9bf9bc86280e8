// Locating a repository's index the way git does, and the private copy of it: same bytes and
// modification time, and a folder that goes away with the copy.
#include "git/private_index.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::read_whole_file;
using testing::run_shell;
using testing::TempRepo;

namespace fs = std::filesystem;

timespec modified(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mtim;
}

TEST(FindGitDir, AgreesWithGit) {
  TempRepo repo;
  repo.write("pkg/sub/mod.py", "x = 1\n");
  repo.commit("base");
  repo.git("worktree add -q linked");
  const fs::path linked = repo.dir() / "linked";
  // A .git file with a relative target, as submodules have.
  repo.git("init -q --bare nested.git");
  repo.write("holder/.git", "gitdir: ../nested.git\n");
  repo.git("init -q --bare bare.git");

  const fs::path places[] = {repo.dir(),
                             repo.dir() / "pkg/sub",
                             linked,
                             repo.dir() / "holder",
                             repo.dir() / "bare.git",
                             repo.dir() / ".git"};
  for (const fs::path& place : places) {
    const auto git = run_shell(place, "git rev-parse --absolute-git-dir");
    ASSERT_EQ(git.status, 0) << place << git.err;
    const std::optional<std::string> found = find_git_dir(place.string());
    ASSERT_TRUE(found.has_value()) << place;
    EXPECT_EQ(fs::canonical(*found).string() + "\n", git.out) << place;
  }

  EXPECT_EQ(find_git_dir("/"), std::nullopt);
  EXPECT_EQ(find_git_dir((repo.dir() / "missing").string()), std::nullopt);
}

TEST(CopyRepositoryIndex, SameBytesAndTimeInAFolderRemovedWithTheCopy) {
  TempRepo repo;
  repo.write("a.py", "x = 1\n");
  repo.commit("base");
  const fs::path index = repo.dir() / ".git/index";
  // A time well in the past, so that a copy stamped "now" would show.
  const timespec past[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, index.c_str(), past, 0), 0);

  fs::path folder;
  {
    auto copy = copy_repository_index(repo.dir().string());
    ASSERT_TRUE(copy.ok()) << copy.error().message;
    ASSERT_TRUE(copy->has_value());
    const fs::path private_index = (*copy)->index_path();
    folder = private_index.parent_path();
    EXPECT_NE(folder, repo.dir() / ".git");
    EXPECT_EQ(read_whole_file(private_index), read_whole_file(index));
    EXPECT_EQ(modified(private_index).tv_sec, past[1].tv_sec);
    EXPECT_EQ(modified(private_index).tv_nsec, past[1].tv_nsec);
    std::ofstream(folder / "index.lock") << "";  // what git may leave behind
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(modified(index).tv_sec, past[1].tv_sec);
}

TEST(CopyRepositoryIndex, MissingIndexIsNoErrorAndAnythingButAFileIsOne) {
  TempRepo repo;  // nothing added yet: no index
  {
    auto copy = copy_repository_index(repo.dir().string());
    ASSERT_TRUE(copy.ok()) << copy.error().message;
    ASSERT_TRUE(copy->has_value());
    EXPECT_FALSE(fs::exists((*copy)->index_path()));
  }
  // Whatever stands in for the index, git's own reading would fail on it; copying must neither
  // hang nor fill the disk.
  const fs::path index = repo.dir() / ".git/index";
  const std::string planted[] = {"mkdir", "mkfifo", "ln -s /dev/zero"};
  for (const std::string& plant : planted) {
    fs::remove_all(index);
    ASSERT_EQ(run_shell(repo.dir(), plant + " .git/index").status, 0) << plant;
    auto copy = copy_repository_index(repo.dir().string());
    ASSERT_FALSE(copy.ok()) << plant;
    EXPECT_EQ(copy.error().message,
              "failed to copy the git index " + fs::canonical(repo.dir()).string() + "/.git/index");
    EXPECT_EQ(copy.error().causes, std::vector<std::string>{"not a regular file"}) << plant;
  }

  auto outside = copy_repository_index("/");
  ASSERT_TRUE(outside.ok());
  EXPECT_FALSE(outside->has_value());
}

}  // namespace
}  // namespace velquorin
