/*
 * Checks which paths is_test_file counts as test files: a test or tests directory component makes
 * any file a test, while elsewhere only .py names that start with test_ or end in _test qualify,
 * all case-sensitive.
 */
#include "analysis/test_files.hpp"

#include <gtest/gtest.h>

namespace velquorin {
namespace {

// test_.py and _test.py pass here with nothing around the affix, and doubled slashes still find
// the directory. test_data.json fails because the name rules need .py, and so does a name with a
// raw 0xFF byte.
TEST(IsTestFile, DirectoryAndFileNameRules) {
  const char* tests[] = {"tests/fixtures.py",
                         "tests/unit/fixtures.py",
                         "pkg/test/data.py",
                         "test_parser.py",
                         "test_api.py",
                         "parser_test.py",
                         "api_test.py",
                         "tests/data/sample.json",
                         "test",
                         "test_.py",
                         "_test.py",
                         "a//tests//b.txt"};
  for (const char* path : tests)
    EXPECT_TRUE(is_test_file(path)) << path;
  const char* not_tests[] = {"test.py",
                             "testing.py",
                             "mytest_.py",
                             "pkg/testing/api.py",
                             "pkg/contest.py",
                             "pkg/Test_x.py",
                             "TEST_api.py",
                             "Tests/x.py",
                             ".py",
                             "test_data.json",
                             "pkg/..",
                             "a/test_\xff.py"};
  for (const char* path : not_tests)
    EXPECT_FALSE(is_test_file(path)) << path;
}

}  // namespace
}  // namespace velquorin
