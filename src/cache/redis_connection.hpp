// One connection to a Redis server, for the remote tier: pipelined exchanges of commands and
// replies, each within a deadline and a bound on the bytes read.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cache/remote_settings.hpp"
#include "core/error.hpp"

struct redisContext;
struct redisReader;

namespace velquorin {

// How many more array elements the reply being read may hold, out of `per_reply`.
struct ReplyBudget {
  std::uint64_t per_reply = 0;
  std::uint64_t left = 0;
  bool exceeded = false;
};

// A reply, owned: a string, nil, an integer, a status, an error or an array.
struct RedisReply {
  enum class Kind { string, nil, integer, status, error, array };
  Kind kind = Kind::nil;
  std::string text;  // string, status and error
  long long integer = 0;
  std::vector<RedisReply> elements;
};

// What the connection moved so far.
struct RedisTraffic {
  std::uint64_t round_trips = 0;
  std::uint64_t bytes_sent = 0;
  std::uint64_t bytes_received = 0;
};

class RedisConnection {
 public:
  // Connects within `connect_timeout`, then authenticates and selects the database of
  // `address` in one round-trip within `timeout`.
  static Result<std::unique_ptr<RedisConnection>> open(const RedisAddress& address,
                                                       std::chrono::milliseconds connect_timeout,
                                                       std::chrono::milliseconds timeout);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Sends `commands` (each a list of arguments) in one pipeline and reads one reply for each,
  // reading at most `max_bytes` bytes of replies, each holding at most `max_elements` array
  // elements at all depths; fails when nothing moves for `idle`, or when the whole takes longer
  // than `total`. Any failure (a time out, the server gone, too much or malformed data) leaves
  // the connection unusable.
  Result<std::vector<RedisReply>> exchange(
      const std::vector<std::vector<std::string_view>>& commands, std::chrono::milliseconds idle,
      std::chrono::milliseconds total, std::uint64_t max_bytes, std::uint64_t max_elements);

  const RedisTraffic& traffic() const { return traffic_; }

 private:
  RedisConnection(redisContext* context, redisReader* reader);

  redisContext* context_;
  redisReader* reader_;
  std::unique_ptr<ReplyBudget> budget_;  // where the reader's callbacks find it
  bool broken_ = false;
  RedisTraffic traffic_;
};

}  // namespace velquorin
