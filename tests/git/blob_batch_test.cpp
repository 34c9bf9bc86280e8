// Batched reads: which names the batch answers, and which it leaves to a read on their own.
#include "git/blob_batch.hpp"

#include <gtest/gtest.h>

#include "support/odd_paths.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::TempRepo;

TEST(BlobBatch, AnswersBlobsAndLeavesEverythingElseForASeparateRead) {
  TempRepo repo;
  repo.write("a.py", "x = 1\n");
  repo.write("pkg.py/inner.py", "y = 2\n");
  repo.write("empty.py", "");
  repo.commit("base");
  repo.write("untracked.py", "z = 3\n");
  const GitRunner runner{repo.dir().string()};

  auto blobs = read_blobs_batch(runner, "HEAD",
                                {"a.py", "untracked.py", "pkg.py", "bad\nname.py", "empty.py"});
  ASSERT_TRUE(blobs.has_value());
  ASSERT_EQ(blobs->size(), 5u);
  ASSERT_TRUE((*blobs)[0].has_value());
  EXPECT_EQ((*blobs)[0]->bytes, "x = 1\n");
  EXPECT_EQ((*blobs)[0]->oid.size(), 40u);
  EXPECT_FALSE((*blobs)[1].has_value());  // missing at the revision
  EXPECT_FALSE((*blobs)[2].has_value());  // a tree, not a blob
  EXPECT_FALSE((*blobs)[3].has_value());  // a name one request line cannot carry
  ASSERT_TRUE((*blobs)[4].has_value());
  EXPECT_EQ((*blobs)[4]->bytes, "");
}

TEST(BlobBatch, CarriesThePathsExactBytes) {
  TempRepo repo;
  const std::vector<std::string>& odd = testing::odd_python_paths();
  for (const std::string& path : odd)
    repo.write(path, path);
  repo.commit("odd names");
  auto blobs = read_blobs_batch(GitRunner{repo.dir().string()}, "HEAD", odd);
  ASSERT_TRUE(blobs.has_value());
  ASSERT_EQ(blobs->size(), odd.size());
  for (std::size_t i = 0; i < odd.size(); ++i) {
    // A name with a newline cannot be one request line: it is left to a read on its own.
    if (odd[i].find('\n') != std::string::npos) {
      EXPECT_FALSE((*blobs)[i].has_value()) << odd[i];
      continue;
    }
    ASSERT_TRUE((*blobs)[i].has_value()) << odd[i];
    EXPECT_EQ((*blobs)[i]->bytes, odd[i]);
  }
}

TEST(BlobBatch, UnknownRevisionLeavesEveryNameToASeparateRead) {
  TempRepo repo;
  repo.write("a.py", "x = 1\n");
  repo.commit("base");
  auto blobs = read_blobs_batch(GitRunner{repo.dir().string()}, "nope", {"a.py"});
  ASSERT_TRUE(blobs.has_value());
  EXPECT_FALSE((*blobs)[0].has_value());
}

TEST(BlobBatch, NoBatchWhenGitCannotStart) {
  auto blobs = read_blobs_batch(GitRunner{"/does/not/exist"}, "HEAD", {"a.py"});
  EXPECT_FALSE(blobs.has_value());
}

}  // namespace
}  // namespace velquorin
