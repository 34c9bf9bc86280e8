// The python_files patterns read out of each kind of pytest configuration file, the files that
// pytest passes over, and the matching of paths against the patterns.
#include "analysis/project/pytest_files.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velquorin {
namespace {

using Patterns = std::optional<std::vector<std::string>>;

TEST(PytestFiles, ReadsThePatternsOfEachConfigurationFile) {
  const std::vector<std::string> defaults = default_pytest_patterns();
  // expected is std::nullopt where the file yields no patterns at all. This differs from a file
  // that yields the defaults.
  struct Case {
    const char* name;
    const char* text;
    Patterns expected;
  };
  // pytest.ini and .pytest.ini give patterns or the defaults whatever they hold. pyproject.toml
  // gives the defaults only with a [tool.pytest.ini_options] table. setup.cfg is read only under
  // [tool:pytest], so its [pytest] section yields nothing. Values may be split on spaces,
  // continued on indented lines, written after a colon, or given as a TOML string or an array with
  // comments. A later table's python_files is ignored.
  const std::vector<Case> cases = {
      {"pytest.ini", "[pytest]\npython_files = check_*.py  *_spec.py\n",
       std::vector<std::string>{"check_*.py", "*_spec.py"}},
      {"pytest.ini", "# taken whatever it holds\n", defaults},
      {".pytest.ini", "[pytest]\npython_files =\n    a_*.py\n    b_*.py\naddopts = -q\n",
       std::vector<std::string>{"a_*.py", "b_*.py"}},
      {"pyproject.toml", "[tool.pytest.ini_options]\ntestpaths = [\"tests\"]\n", defaults},
      {"pyproject.toml", "[tool.pytest.ini_options]\npython_files = \"check_*.py x_*.py\"\n",
       std::vector<std::string>{"check_*.py", "x_*.py"}},
      {"pyproject.toml",
       "[tool.pytest.ini_options]\npython_files = [\n  \"check_*.py\", # one\n  'y_*.py',\n]\n"
       "[tool.other]\npython_files = \"z_*.py\"\n",
       std::vector<std::string>{"check_*.py", "y_*.py"}},
      {"pyproject.toml", "[tool.other]\npython_files = \"z_*.py\"\n", std::nullopt},
      {"tox.ini", "[tox]\nenvlist = py3\n", std::nullopt},
      {"tox.ini", "[pytest]\npython_files: t_*.py\n", std::vector<std::string>{"t_*.py"}},
      {"setup.cfg", "[pytest]\npython_files = wrong_*.py\n", std::nullopt},
      {"setup.cfg", "[tool:pytest]\n; comment\npython_files = s_*.py\n",
       std::vector<std::string>{"s_*.py"}},
      {"setup.cfg", "", std::nullopt},
  };
  // The file name and text label a failing case.
  for (const Case& c : cases)
    EXPECT_EQ(pytest_config_patterns(c.name, c.text), c.expected) << c.name << ": " << c.text;
}

TEST(PytestFiles, MatchesFileNamesAndPathEnds) {
  const PytestFiles defaults = compile_pytest_files(default_pytest_patterns());
  // With the defaults, test_a.py matches both at the top level and inside a folder, and so does
  // a_test.py.
  for (const char* path : {"tests/test_a.py", "test_a.py", "pkg/a_test.py"})
    EXPECT_TRUE(collected_by_pytest(defaults, path)) << path;
  // The file name decides, not its folders: a .pyc file, conftest.py, and helpers.py inside a
  // folder named test_dir are not collected.
  for (const char* path :
       {"tests/typing/typing_a.py", "tests/conftest.py", "tests/test_a.pyc", "test_dir/helpers.py"})
    EXPECT_FALSE(collected_by_pytest(defaults, path)) << path;
  // A pattern with a folder matches the end of a path, so tests/unit/a.py counts but
  // tests/integration/a.py does not.
  const PytestFiles nested = compile_pytest_files({"unit/*.py"});
  EXPECT_TRUE(collected_by_pytest(nested, "tests/unit/a.py"));
  EXPECT_TRUE(collected_by_pytest(nested, "unit/a.py"));
  EXPECT_FALSE(collected_by_pytest(nested, "tests/integration/a.py"));
  // A hostile pattern costs no more than a pass over the path.
  const PytestFiles stars = compile_pytest_files({std::string(2000, '*') + "x"});
  // The path ends in .py and the pattern in x, so the answer is false. The case has no time limit
  // of its own, so a matcher that backtracks over the stars shows up only as a slow run.
  EXPECT_FALSE(collected_by_pytest(stars, std::string(4000, 'a') + ".py"));
}

}  // namespace
}  // namespace velquorin
