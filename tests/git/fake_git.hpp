// Test fixture: a stand-in `git` shell script first on the search path, restored afterwards.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace velquorin::testing {

class FakeGit {
 public:
  // `body` is the script after "#!/bin/sh"; it sees the arguments as "$@".
  explicit FakeGit(const std::string& body) {
    char pattern[] = "/tmp/velquorin-fakegit-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    const auto script = dir_ / "git";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    ::chmod(script.c_str(), 0755);
    if (const char* old = std::getenv("PATH")) saved_path_ = old;
    set_path(dir_.string() + ":/usr/bin:/bin");
  }
  ~FakeGit() {
    if (saved_path_) {
      ::setenv("PATH", saved_path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
    std::filesystem::remove_all(dir_);
  }
  FakeGit(const FakeGit&) = delete;
  FakeGit& operator=(const FakeGit&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void set_path(const std::string& path) const { ::setenv("PATH", path.c_str(), 1); }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> saved_path_;
};

}  // namespace velquorin::testing
