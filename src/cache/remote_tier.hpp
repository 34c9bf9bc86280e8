// The shared second tier of the record cache in Redis: batched lookups and writes of signed
// entries, with short timeouts, that turn the tier off for the rest of the run at the first
// failure instead of failing the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cache/redis_connection.hpp"
#include "cache/remote_settings.hpp"

namespace velquorin {

// What the tier did in one run.
struct RemoteTierCounts {
  RedisTraffic traffic;
  std::uint64_t keys_asked = 0;
  std::uint64_t entries_found = 0;    // with a valid signature (when a secret is set)
  std::uint64_t entries_written = 0;  // sent to be stored
};

class RemoteTier {
 public:
  // Connects at the first use.
  explicit RemoteTier(RemoteSettings settings);
  ~RemoteTier();
  RemoteTier(const RemoteTier&) = delete;
  RemoteTier& operator=(const RemoteTier&) = delete;

  // The entries stored under `keys` (record keys), one per key in the same order, each
  // nothing when missing, unsigned or wrongly signed; all nothing once the tier is off.
  std::vector<std::optional<std::string>> fetch(const std::vector<std::string>& keys);

  // Stores `entries` (record key, entry) with an expiry, up to the bound of bytes per run;
  // nothing in read-only mode or once the tier is off.
  void store(const std::vector<std::pair<std::string, std::string>>& entries);

  const RemoteTierCounts& counts() const;

  // Why the tier went off, once it has.
  const std::string& problem() const { return problem_; }

  // With VELQUORIN_REMOTE_CACHE_VERBOSE=1: one line on standard error with the counts.
  void report() const;

 private:
  RedisConnection* connection();
  void give_up(const std::string& why);
  // The time left for the run's exchanges, giving the tier up when none is.
  std::optional<std::chrono::milliseconds> time_left();
  // Charges the time since `start` to the run's exchanges.
  void charge(std::chrono::steady_clock::time_point start);

  RemoteSettings settings_;
  std::unique_ptr<RedisConnection> connection_;
  bool off_ = false;
  std::string problem_;
  std::uint64_t bytes_written_ = 0;
  std::chrono::steady_clock::duration spent_{};  // in exchanges so far
  mutable RemoteTierCounts counts_;
};

// The Redis key of a record key.
std::string remote_key(std::string_view record_key);

}  // namespace velquorin
