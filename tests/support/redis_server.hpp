// Test fixture: a real redis-server listening only on a Unix socket in a temporary folder,
// stopped and removed with the fixture; and redis-cli on that socket.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_repo.hpp"

namespace velquorin::testing {

class RedisServer {
 public:
  // `options` are extra redis-server options ("--requirepass", "s3cret", ...).
  explicit RedisServer(const std::vector<std::string>& options = {}) {
    char pattern[] = "/tmp/velquorin-redis-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    socket_ = (dir_ / "redis.sock").string();
    std::vector<std::string> args = {"redis-server",
                                     "--port",
                                     "0",
                                     "--unixsocket",
                                     socket_,
                                     "--save",
                                     "",
                                     "--appendonly",
                                     "no",
                                     "--dir",
                                     dir_.string(),
                                     "--logfile",
                                     (dir_ / "log").string()};
    args.insert(args.end(), options.begin(), options.end());
    for (std::size_t i = 0; i + 1 < options.size(); ++i) {
      if (options[i] == "--requirepass") password_ = options[i + 1];
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& arg : args)
        argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp("redis-server", argv.data());
      _exit(127);
    }
    // Ready once it answers on its socket.
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists(socket_) && cli("PING").out == "PONG\n") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    throw std::runtime_error("redis-server did not start");
  }
  ~RedisServer() {
    stop();
    std::filesystem::remove_all(dir_);
  }
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  const std::string& socket() const { return socket_; }
  std::string url() const { return "redis+unix://" + socket_; }

  // redis-cli on the socket with `arguments` (a shell text), its output and status.
  CommandOutput cli(const std::string& arguments) const {
    std::string auth;
    if (!password_.empty()) auth = "--no-auth-warning -a " + shell_quote(password_) + " ";
    return run_shell(dir_, "redis-cli -s " + shell_quote(socket_) + " " + auth + arguments);
  }
  // The number of keys of database 0, as redis-cli prints it.
  std::string dbsize() const { return cli("DBSIZE").out; }

  void pause() const { ::kill(pid_, SIGSTOP); }
  void resume() const { ::kill(pid_, SIGCONT); }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string socket_;
  std::string password_;
  pid_t pid_ = -1;
};

}  // namespace velquorin::testing
