// Which files pytest collects tests from: the python_files patterns of a project's pytest
// configuration, or pytest's own defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/wildmatch.hpp"

namespace velquorin {

// The files at a project's top level that can hold pytest's configuration, in the order pytest
// looks for them.
inline constexpr std::string_view kPytestConfigFiles[] = {"pytest.ini", ".pytest.ini",
                                                          "pyproject.toml", "tox.ini", "setup.cfg"};

// test_*.py and *_test.py.
std::vector<std::string> default_pytest_patterns();

// When the file `name` (one of kPytestConfigFiles) with the contents `text` configures pytest:
// its python_files patterns, else the defaults. Nothing when pytest passes over the file (a
// pyproject.toml, tox.ini or setup.cfg without a pytest section, or one that does not parse).
std::optional<std::vector<std::string>> pytest_config_patterns(std::string_view name,
                                                               std::string_view text);

// Compiled python_files patterns: those without "/" match a file name, the others the end of
// a path.
struct PytestFiles {
  std::vector<Glob> names;
  std::vector<Glob> paths;
};

PytestFiles compile_pytest_files(const std::vector<std::string>& patterns);

// Whether pytest collects tests from `path` (repository-relative). Matching is linear in the
// path whatever the patterns.
bool collected_by_pytest(const PytestFiles& files, std::string_view path);

}  // namespace velquorin
