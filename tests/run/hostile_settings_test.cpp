// Whole runs with hostile settings files: patterns that would backtrack, keys of many parts,
// files that are too large or not files at all, too many patterns, and overlapping source roots.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/reports/report_expect.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::run_velquorin;
using testing::TempRepo;

// `count` copies of `part` joined by `separator`.
std::string repeated(const std::string& part, std::size_t count, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += (i > 0 ? separator : "") + part;
  return out;
}

class HostileSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write("pkg/app.py", "def build():\n    return 1\n");
    repo.commit("base");
    repo.write("pkg/app.py", "def build():\n    return 2\n");
    repo.commit("head");
  }
  // The run's error with the settings file `text`, or its report when it succeeds.
  CommandOutput run_with(const std::string& text) const {
    repo.write("pyproject.toml", text);
    return run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  }
  TempRepo repo;
};

// Patterns whose matching backtracked for minutes to hours in git: each run ends, and what
// the patterns do match is still left out.
TEST_F(HostileSettings, BacktrackingPatternsFinish) {
  const std::string long_name(50, 'a');
  const std::string deep = repeated("d", 20, "/");
  repo.write(long_name + "/x.py", "def f():\n    return 1\n");
  repo.write(deep + "/y.py", "def g():\n    return 1\n");
  repo.write(deep + "/gen_pb2.py", "def h(:\n");
  repo.commit("folders");
  const std::string patterns =
      "\"" + repeated("*a", 14, "") + "b\", \"/" + repeated("**", 10, "/") + "/z\", \"*_pb2.py\"";
  const CommandOutput run = run_with("[tool.velquorin]\nexclude = [" + patterns + "]\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// Keys and table headers of many dotted parts, and files over 1 MiB, are refused before the
// TOML library reads them; dots in strings and comments are not parts.
TEST_F(HostileSettings, DeepKeysAndLargeFilesAreRefused) {
  struct Case {
    std::string text;
    const char* err;
  };
  const Case cases[] = {
      {"[tool.velquorin]\nlimit = 1\n" + repeated("a", 40000, ".") + " = 1\n",
       "error: ./pyproject.toml:3: a key or table header has more than 64 dotted parts\n"},
      {"[" + repeated("a", 40000, ".") + "]\n",
       "error: ./pyproject.toml:1: a key or table header has more than 64 dotted parts\n"},
      {"[x]\n" + repeated("a", 65, " . ") + " = 1\n",
       "error: ./pyproject.toml:2: a key or table header has more than 64 dotted parts\n"},
      {"# " + std::string(1 << 20, 'x') + "\n",
       "error: settings file ./pyproject.toml is larger than 1 MiB\n"},
  };
  for (const Case& c : cases) {
    const CommandOutput run = run_with(c.text);
    EXPECT_EQ(run.status, 2) << c.text.substr(0, 60);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  const std::string fine = "[x]\n" + repeated("a", 64, ".") + " = \"" + repeated("b", 1000, ".") +
                           "\" # " + repeated("c", 1000, ".") + "\n";
  EXPECT_EQ(run_with(fine).status, 0) << run_with(fine).err;
}

// Pattern lists are bounded far below what an argument list could hold, with the settings
// error of the file, the line and the key.
TEST_F(HostileSettings, PatternListsAreBounded) {
  struct Case {
    std::string patterns;
    const char* expected;
  };
  const Case cases[] = {
      {repeated("\"p\"", 60000, ","), "expected at most 10000 patterns, not 60000\n"},
      {repeated("\"p\"", 10001, ","), "expected at most 10000 patterns, not 10001\n"},
      {"\"" + std::string(1025, 'p') + "\"",
       "expected patterns of at most 1024 bytes, not one of 1025\n"},
  };
  for (const Case& c : cases) {
    const CommandOutput run = run_with("[tool.velquorin]\n\nexclude = [" + c.patterns + "]\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "error: ./pyproject.toml:3: invalid value for 'exclude' in "
              "[tool.velquorin]: " +
                  std::string(c.expected));
  }
  EXPECT_EQ(
      run_with("[tool.velquorin]\nexclude = [" + repeated("\"p\"", 10000, ",") + "]\n").status, 0);
}

// --config must name a regular file: a pipe without a writer, a device behind a link and a
// folder are refused at once, without a read.
TEST_F(HostileSettings, ConfigThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(::mkfifo((repo.dir() / "pipe.toml").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", repo.dir() / "zero.toml");
  std::filesystem::create_directory(repo.dir() / "folder.toml");
  std::filesystem::create_symlink("pipe.toml", repo.dir() / "link.toml");
  for (const char* name : {"pipe.toml", "zero.toml", "folder.toml", "link.toml", "/dev/null"}) {
    const CommandOutput run = run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--config", name});
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.err, "error: settings file " + std::string(name) + " is not a regular file\n");
  }
  // A link to a regular file is still followed.
  repo.write("real.toml", "[tool.velquorin]\nlimit = 1\n");
  std::filesystem::create_symlink("real.toml", repo.dir() / "real-link.toml");
  EXPECT_EQ(run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--config", "real-link.toml"}).status, 0);
}

// The file's name in a settings error has its control characters escaped.
TEST_F(HostileSettings, ControlCharactersOfTheFileNameAreEscaped) {
  repo.write("bad\x1b[31m.toml", "[tool.velquorin]\nlimit = 0\n");
  const CommandOutput bad =
      run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--config", "bad\x1b[31m.toml"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "error: bad\\x1b[31m.toml:2: invalid value for 'limit' in [tool.velquorin]: expected "
            "a positive integer or \"all\"\n");
  const CommandOutput missing =
      run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--config", "no\n.toml"});
  EXPECT_EQ(missing.err,
            "error: cannot read settings file no\\x0a.toml: No such file or directory (os error "
            "2)\n");
}

// Overlapping source roots: the longest root that holds a file names its module, whatever the
// order of the list, in project resolution as in the default one.
TEST(OverlappingSourceRoots, LongestRootWinsInEitherOrder) {
  TempRepo repo;
  repo.write("src/inner/pkg/__init__.py", "");
  repo.write("src/inner/pkg/mod.py", "def work():\n    return 1\n");
  repo.write("tests/test_mod.py",
             "from pkg.mod import work\n\n\ndef test_work():\n    assert work()\n");
  repo.commit("base");
  repo.write("src/inner/pkg/mod.py", "def work():\n    return 2\n");
  repo.commit("head");
  for (const char* resolution : {"names", "project"}) {
    std::vector<std::string> reports;
    for (const char* roots : {"[\"src\", \"src/inner\"]", "[\"src/inner\", \"src\"]"}) {
      repo.write("custom.toml", std::string("[tool.velquorin]\nsource-roots = ") + roots + "\n");
      const CommandOutput run = run_velquorin(
          repo.dir(), {"HEAD~1..HEAD", "--config", "custom.toml", "--resolution", resolution});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.out.find("tests/test_mod.py::test_work"), std::string::npos)
          << resolution << " " << roots << "\n"
          << run.out;
      reports.push_back(run.out);
    }
    EXPECT_EQ(reports[0], reports[1]) << resolution;
  }
}

}  // namespace
}  // namespace velquorin
