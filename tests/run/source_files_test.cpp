// Which files a run reads as Python sources: paths exactly as git stores them (names git would
// quote included), and regular files only, with commit and working-tree mode agreeing.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/odd_paths.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::run_velquorin;
using testing::shown;
using testing::TempRepo;

// A commit mode run of `base..HEAD` and a working-tree run of `base` with HEAD checked out
// must print the same full report; returns it.
std::string same_report_in_both_modes(const TempRepo& repo) {
  const auto commit = run_velquorin(repo.dir(), {"base..HEAD", "--detail", "full", "--json"});
  EXPECT_EQ(commit.status, 0) << commit.err;
  const auto worktree = run_velquorin(repo.dir(), {"base", "--detail", "full", "--json"});
  EXPECT_EQ(worktree.status, 0) << worktree.err;
  EXPECT_EQ(commit.out, worktree.out);
  return commit.out;
}

// The `symbol` of every item of a JSON report.
std::set<std::string> reported_symbols(const std::string& report) {
  std::set<std::string> symbols;
  const auto json = nlohmann::json::parse(report);
  for (const auto& item : json.value("inspect", nlohmann::json::array()))
    symbols.insert(item.at("symbol").get<std::string>());
  return symbols;
}

TEST(SourceFiles, CommitAddingNonAsciiFileIsReported) {
  TempRepo repo;
  repo.write("app.py", "def run():\n    return 1\n");
  repo.commit("base");
  repo.write("\xc3\xbc.py", "def fresh(x):\n    return x\n");
  repo.commit("head");
  const auto out = run_velquorin(repo.dir(), {"HEAD~1..HEAD"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.out.find("- symbol: \xc3\xbc.py::fresh\n  changes:\n  - added public function\n"),
            std::string::npos)
      << out.out;
}

TEST(SourceFiles, OddPathsInFilesAndDirectoriesInBothModes) {
  TempRepo repo;
  const std::vector<std::string>& odd = testing::odd_python_paths();
  for (std::size_t i = 0; i < odd.size(); ++i) {
    repo.write(odd[i], "def f" + std::to_string(i) + "(a):\n    return a\n\n\ndef g" +
                           std::to_string(i) + "():\n    return f" + std::to_string(i) +
                           "(1)\n\n\ndef keep_the_file_similar_enough_for_a_rename():\n"
                           "    return 'the same long body in every file'\n");
  }
  repo.commit("base");
  repo.git("branch base");
  // Every file changes a signature; two are renamed into odd directories on the way.
  std::vector<std::string> head_paths = odd;
  head_paths[0] = "new\tdir\xff/\xc3\xa9 \"\\.py";
  head_paths[5] = "sp ace/\n.py";
  repo.remove(odd[0]);
  repo.remove(odd[5]);
  for (std::size_t i = 0; i < odd.size(); ++i) {
    repo.write(head_paths[i], "def f" + std::to_string(i) + "(a, b=2):\n    return a\n\n\ndef g" +
                                  std::to_string(i) + "():\n    return f" + std::to_string(i) +
                                  "(1)\n\n\ndef keep_the_file_similar_enough_for_a_rename():\n"
                                  "    return 'the same long body in every file'\n");
  }
  repo.commit("head");

  const std::string report = same_report_in_both_modes(repo);
  const auto json = nlohmann::json::parse(report);
  EXPECT_EQ(json["scope"]["changed_files"], odd.size());
  EXPECT_EQ(report.find("added public function"), std::string::npos)
      << "renamed files keep their symbols";
  // Shown with invalid UTF-8 replaced.
  const std::set<std::string> symbols = reported_symbols(report);
  for (std::size_t i = 0; i < odd.size(); ++i) {
    const std::string symbol = shown(head_paths[i]) + "::f" + std::to_string(i);
    EXPECT_EQ(symbols.count(symbol), 1u) << symbol << "\n" << report;
  }
}

// A committed link to a file outside the repository and a submodule entry, both named like
// Python files, are no sources in either mode: no syntax errors, nothing read from /proc.
TEST(SourceFiles, LinksAndSubmodulesAreSkippedInBothModes) {
  TempRepo repo;
  repo.write("app.py", "def run():\n    return 1\n");
  repo.commit("base");
  repo.git("branch base");
  std::filesystem::create_symlink("/proc/self/environ", repo.dir() / "env.py");
  std::filesystem::create_symlink("app.py", repo.dir() / "alias.py");
  repo.write("pkg/mod.py", "def helper():\n    return 2\n");
  repo.commit("links");
  repo.git("update-index --add --cacheinfo 160000,$(git rev-parse HEAD),sub.py");
  repo.git("commit -q -m submodule");
  // As git leaves a submodule that is not checked out: an empty directory.
  std::filesystem::create_directory(repo.dir() / "sub.py");

  const std::string report = same_report_in_both_modes(repo);
  EXPECT_EQ(report.find("parse_errors"), std::string::npos) << report;
  EXPECT_EQ(reported_symbols(report), std::set<std::string>{"pkg/mod.py::helper"});
}

}  // namespace
}  // namespace velquorin
