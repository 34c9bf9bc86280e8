// Test fixtures: a throwaway git repository in a temporary folder, and running the built
// velquorin executable with captured output and exit status (optionally keeping its reports).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquorin::testing {

inline std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

struct CommandOutput {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` through /bin/sh in `dir`, capturing both outputs.
inline CommandOutput run_shell(const std::filesystem::path& dir, const std::string& command) {
  char pattern[] = "/tmp/velquorin-out-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path capture(made);
  const std::string full = "cd " + shell_quote(dir.string()) + " && { " + command + "; } >" +
                           shell_quote((capture / "out").string()) + " 2>" +
                           shell_quote((capture / "err").string()) + " </dev/null";
  const int raw = std::system(full.c_str());
  CommandOutput result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = read_whole_file(capture / "out");
  result.err = read_whole_file(capture / "err");
  std::filesystem::remove_all(capture);
  return result;
}

class TempRepo {
 public:
  TempRepo() {
    char pattern[] = "/tmp/velquorin-repo-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    git("init -q -b main");
    git("config user.name tester");
    git("config user.email tester@example.com");
    git("config commit.gpgsign false");
  }
  ~TempRepo() { std::filesystem::remove_all(dir_); }
  TempRepo(const TempRepo&) = delete;
  TempRepo& operator=(const TempRepo&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  void write(const std::string& relative, const std::string& content) const {
    const auto path = dir_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  void remove(const std::string& relative) const { std::filesystem::remove_all(dir_ / relative); }

  // Runs git with `args` (shell syntax) in the repository; throws when it fails.
  std::string git(const std::string& args) const {
    CommandOutput out = run_shell(dir_, "git " + args);
    if (out.status != 0) throw std::runtime_error("git " + args + " failed: " + out.err);
    return out.out;
  }

  void commit(const std::string& message) const {
    git("add -A");
    git("commit -q --allow-empty -m " + shell_quote(message));
  }

 private:
  std::filesystem::path dir_;
};

// When VELQUORIN_REPORT_DUMP_DIR names a folder, keeps a copy of the report of a successful
// run there (report-*.json, report-*.yaml or report-*.sarif, never overwritten) for the schema
// checks.
inline void dump_report(const CommandOutput& run) {
  const char* folder = std::getenv("VELQUORIN_REPORT_DUMP_DIR");
  if (folder == nullptr || *folder == '\0' || (run.status != 0 && run.status != 3)) return;
  std::filesystem::create_directories(folder);
  const bool sarif =
      run.out.rfind("{\n  \"$schema\": \"https://json.schemastore.org/sarif-", 0) == 0;
  const bool json = !sarif && run.out.rfind("{\n", 0) == 0;
  if (!sarif && !json && run.out.rfind("schema_version: ", 0) != 0) return;
  std::string name = std::string(folder) + (sarif  ? "/report-XXXXXX.sarif"
                                            : json ? "/report-XXXXXX.json"
                                                   : "/report-XXXXXX.yaml");
  const int fd = mkstemps(name.data(), sarif ? 6 : 5);
  if (fd < 0) throw std::runtime_error("cannot create a report file in " + std::string(folder));
  const bool written =
      ::write(fd, run.out.data(), run.out.size()) == static_cast<ssize_t>(run.out.size());
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write " + name);
}

// Runs the built velquorin with `args` in `dir`; `env` is a prefix such as "PATH=/x ". The
// record cache is off unless `env` sets VELQUORIN_CACHE or VELQUORIN_CACHE_DIR, so runs share
// no state and never write to the home folder.
inline CommandOutput run_velquorin(const std::filesystem::path& dir,
                                   const std::vector<std::string>& args,
                                   const std::string& env = "") {
  const bool cache_chosen = env.find("VELQUORIN_CACHE") != std::string::npos;
  std::string command =
      (cache_chosen ? "" : "VELQUORIN_CACHE=off ") + env + shell_quote(VELQUORIN_BINARY);
  for (const auto& arg : args)
    command += " " + shell_quote(arg);
  CommandOutput run = run_shell(dir, command);
  dump_report(run);
  return run;
}

}  // namespace velquorin::testing
