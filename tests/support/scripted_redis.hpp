// Test fixture: a stand-in Redis server on a Unix socket that answers each request as a script
// says, after an optional delay, for servers that misbehave on purpose (ordinary behaviour is
// tested against a real redis-server).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velquorin::testing {

// The commands of a request, each as its arguments.
using RedisCommands = std::vector<std::vector<std::string>>;

// Takes the whole commands at the front of `buffer` off it; a command cut short stays.
inline RedisCommands take_commands(std::string& buffer) {
  RedisCommands commands;
  std::size_t at = 0;
  const auto number = [&](char kind, std::size_t& pos, long& out) {
    if (pos >= buffer.size() || buffer[pos] != kind) return false;
    const std::size_t end = buffer.find("\r\n", pos);
    if (end == std::string::npos) return false;
    out = std::strtol(buffer.c_str() + pos + 1, nullptr, 10);
    pos = end + 2;
    return true;
  };
  for (;;) {
    std::size_t pos = at;
    long count = 0;
    if (!number('*', pos, count)) break;
    std::vector<std::string> command;
    bool whole = true;
    for (long i = 0; i < count && whole; ++i) {
      long length = 0;
      whole =
          number('$', pos, length) && pos + static_cast<std::size_t>(length) + 2 <= buffer.size();
      if (!whole) break;
      command.push_back(buffer.substr(pos, static_cast<std::size_t>(length)));
      pos += static_cast<std::size_t>(length) + 2;
    }
    if (!whole) break;
    commands.push_back(std::move(command));
    at = pos;
  }
  buffer.erase(0, at);
  return commands;
}

// The replies of a server holding nothing: every MGET key missing, everything else "+OK".
inline std::string empty_store_replies(const RedisCommands& commands) {
  std::string out;
  for (const auto& command : commands) {
    if (!command.empty() && command.front() == "MGET") {
      out += "*" + std::to_string(command.size() - 1) + "\r\n";
      for (std::size_t i = 1; i < command.size(); ++i)
        out += "$-1\r\n";
    } else {
      out += "+OK\r\n";
    }
  }
  return out;
}

class ScriptedRedis {
 public:
  // The bytes sent back for the commands read in one go.
  using Answer = std::function<std::string(const RedisCommands&)>;

  // Serves connections one after the other, answering with `answer` `delay` after each read.
  explicit ScriptedRedis(Answer answer, std::chrono::milliseconds delay = {}) {
    char pattern[] = "/tmp/velquorin-scripted-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = (dir_ / "s.sock").string();
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0)
      throw std::runtime_error("cannot listen");
    thread_ = std::thread([this, answer = std::move(answer), delay] {
      while (!done_) {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        serve(client, answer, delay);
        close(client);
      }
    });
  }
  ~ScriptedRedis() {
    done_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    std::filesystem::remove_all(dir_);
  }
  ScriptedRedis(const ScriptedRedis&) = delete;
  ScriptedRedis& operator=(const ScriptedRedis&) = delete;

  std::string url() const { return "redis+unix://" + path_; }
  // How many requests were answered in full.
  int answered() const { return answered_; }

 private:
  void serve(int client, const Answer& answer, std::chrono::milliseconds delay) {
    std::string buffer;
    char chunk[65536];
    while (!done_) {
      pollfd watched{client, POLLIN, 0};
      if (poll(&watched, 1, 20) <= 0) continue;
      const ssize_t n = recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      const RedisCommands commands = take_commands(buffer);
      if (commands.empty()) continue;
      const auto until = std::chrono::steady_clock::now() + delay;
      while (!done_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const std::string reply = answer(commands);
      std::size_t sent = 0;
      while (sent < reply.size()) {
        const ssize_t m = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (m <= 0) return;
        sent += static_cast<std::size_t>(m);
      }
      ++answered_;
    }
  }

  std::filesystem::path dir_;
  std::string path_;
  int listener_ = -1;
  std::atomic<bool> done_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

}  // namespace velquorin::testing
