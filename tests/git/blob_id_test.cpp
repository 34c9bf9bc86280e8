// Blob ids of working-tree contents equal the ids git itself gives the same bytes.
#include "git/blob_id.hpp"

#include <gtest/gtest.h>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

TEST(BlobIdTest, MatchesGitHashObject) {
  testing::TempRepo repo;
  for (const std::string& contents : {std::string(), std::string("def f():\n    pass\n"),
                                      std::string("a\0b\r\n\xff", 6), std::string(100000, 'x')}) {
    repo.write("f.py", contents);
    std::string expected = repo.git("hash-object f.py");
    expected.pop_back();  // newline
    EXPECT_EQ(git_blob_id(contents), expected);
  }
}

}  // namespace
}  // namespace velquorin
