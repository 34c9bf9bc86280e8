// Where the shared remote tier of the record cache lives and how a run may use it, as the
// environment sets it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cache/cache_settings.hpp"
#include "core/error.hpp"

namespace velquorin {

inline constexpr std::chrono::milliseconds kRemoteConnectTimeout{200};
// All the exchanges of a run together, the connection's handshake included.
inline constexpr std::chrono::milliseconds kRemoteRunTimeout{2000};
inline constexpr std::uint64_t kRemoteEntryLifetimeSeconds = 30 * 24 * 3600;  // 30 days
inline constexpr std::size_t kRemoteBatchKeys = 256;                          // keys per MGET
inline constexpr std::uint64_t kRemoteBatchReplyBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kRemoteWriteBytes = std::uint64_t{64} << 20;  // per run

// A Redis server: a TCP host and port, or a Unix socket.
struct RedisAddress {
  std::string host;  // empty for a Unix socket
  int port = 6379;
  std::string socket_path;  // empty for TCP
  std::string user;         // empty: the default user
  std::optional<std::string> password;
  int database = 0;
};

struct RemoteSettings {
  bool enabled = false;
  RedisAddress address;
  std::optional<std::string> secret;  // signs and checks entries when set
  bool read_only = false;
  bool verbose = false;
  std::uint64_t batch_reply_bytes = kRemoteBatchReplyBytes;  // bound on a batch's replies
  std::string problem;  // why the tier is off although asked for (an unreadable address)
};

// The Redis server of `url`: redis://[[user]:password@]host[:port][/db] or
// redis+unix://[[user]:password@]/path/to/socket[?db=N] (user and password percent-decoded); an
// error naming what is wrong otherwise.
Result<RedisAddress> parse_redis_url(std::string_view url);

// The settings from VELQUORIN_REMOTE_CACHE (unset or empty: off), VELQUORIN_REMOTE_CACHE_KEY,
// VELQUORIN_REMOTE_CACHE_MODE ("read-only" or "read-write", the default; anything else turns
// the tier off) and VELQUORIN_REMOTE_CACHE_VERBOSE
// ("1").
RemoteSettings remote_settings(const EnvironmentLookup& lookup);

RemoteSettings remote_settings_from_environment();

}  // namespace velquorin
