// Lookups go out as MGET commands of a bounded number of keys, all pipelined in one exchange
// per call; writes as SET commands with EX, pipelined in exchanges bounded in bytes.
#include "cache/remote_tier.hpp"

#include <unistd.h>

#include <algorithm>

#include "cache/entry_tag.hpp"
#include "core/shown_path.hpp"
#include "core/write_all.hpp"

namespace velquorin {

namespace {

// remote_key puts this prefix before every record key, so fetch and store address the same Redis
// keys.
constexpr std::string_view kKeyPrefix = "velquorin:";
// The loop checks this bound before adding each entry. The last entry added can therefore carry an
// exchange past 4 MiB.
constexpr std::uint64_t kWriteExchangeBytes = std::uint64_t{4} << 20;

// `line` may quote the server: its control characters are escaped as in every message.
void say(const std::string& line) {
  const std::string text = "velquorin: remote cache: " + shown_path(line) + "\n";
  write_all(STDERR_FILENO, text);
}

}  // namespace

std::string remote_key(std::string_view record_key) {
  std::string key(kKeyPrefix);
  key.append(record_key);
  return key;
}

// A disabled tier is off from the start, so connection() never dials. The settings' problem is
// only said here; it is not copied into problem_.
RemoteTier::RemoteTier(RemoteSettings settings) : settings_(std::move(settings)) {
  if (!settings_.enabled) {
    off_ = true;
    if (settings_.verbose && !settings_.problem.empty()) say("skipped: " + settings_.problem);
  }
}

RemoteTier::~RemoteTier() = default;

void RemoteTier::give_up(const std::string& why) {
  // Only the first failure counts: later calls return at once, so problem_ keeps the first reason.
  if (off_) return;
  off_ = true;
  problem_ = why;
  // Traffic is copied before the connection is dropped, so counts() still reports it afterwards.
  if (connection_) counts_.traffic = connection_->traffic();
  connection_.reset();
  if (settings_.verbose) say("skipped: " + why);
}

std::optional<std::chrono::milliseconds> RemoteTier::time_left() {
  // duration_cast truncates. With spent_ at 1999.6 ms, `left` is 0 ms and the tier gives up.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(kRemoteRunTimeout - spent_);
  if (left.count() > 0) return left;
  give_up("out of time: the exchanges of a run may take " +
          std::to_string(kRemoteRunTimeout.count()) + " ms in all");
  return std::nullopt;
}

void RemoteTier::charge(std::chrono::steady_clock::time_point start) {
  spent_ += std::chrono::steady_clock::now() - start;
}

RedisConnection* RemoteTier::connection() {
  if (off_) return nullptr;
  if (!connection_) {
    const auto start = std::chrono::steady_clock::now();
    auto opened =
        RedisConnection::open(settings_.address, kRemoteConnectTimeout, kRemoteRunTimeout);
    // The connect timeout comes on top of the run's time for exchanges.
    spent_ += std::max<std::chrono::steady_clock::duration>(
        std::chrono::steady_clock::duration{},
        std::chrono::steady_clock::now() - start - kRemoteConnectTimeout);
    if (!opened) {
      give_up(opened.error().message);
      return nullptr;
    }
    connection_ = std::move(*opened);
  }
  return connection_.get();
}

const RemoteTierCounts& RemoteTier::counts() const {
  if (connection_) counts_.traffic = connection_->traffic();
  return counts_;
}

std::vector<std::optional<std::string>> RemoteTier::fetch(const std::vector<std::string>& keys) {
  std::vector<std::optional<std::string>> found(keys.size());
  // An empty request returns before connection(), so it never opens a connection.
  if (keys.empty()) return found;
  RedisConnection* redis = connection();
  if (redis == nullptr) return found;
  // Keys are counted only once a connection exists, so lookups on an off tier leave keys_asked
  // unchanged.
  counts_.keys_asked += keys.size();
  // `names` owns the Redis keys that the commands' string_views point into, so it must outlive the
  // exchange.
  std::vector<std::string> names;
  names.reserve(keys.size());
  for (const std::string& key : keys)
    names.push_back(remote_key(key));
  std::vector<std::vector<std::string_view>> commands;
  // For example, 600 keys become MGETs of 256, 256 and 88 keys, all sent in one pipeline.
  for (std::size_t first = 0; first < keys.size(); first += kRemoteBatchKeys) {
    std::vector<std::string_view> command{"MGET"};
    for (std::size_t i = first; i < keys.size() && i < first + kRemoteBatchKeys; ++i)
      command.push_back(names[i]);
    commands.push_back(std::move(command));
  }
  // However the server stalls or dawdles, all exchanges of the run together keep one
  // deadline. Bytes are bounded per batch, elements per reply: one per key asked.
  const auto left = time_left();
  if (!left) return found;
  const auto start = std::chrono::steady_clock::now();
  // Both the idle and total deadlines are the run's remaining time. Three batches may read three
  // times batch_reply_bytes.
  auto replies = redis->exchange(commands, *left, *left,
                                 settings_.batch_reply_bytes * commands.size(), kRemoteBatchKeys);
  charge(start);
  if (!replies) {
    give_up("lookup failed: " + replies.error().message);
    return found;
  }
  for (std::size_t batch = 0; batch < commands.size(); ++batch) {
    RedisReply& reply = (*replies)[batch];
    const std::size_t first = batch * kRemoteBatchKeys;
    // A refusal in any batch discards entries already verified in earlier batches, because a fresh
    // all-nothing vector is returned.
    if (reply.kind == RedisReply::Kind::error) {
      give_up("lookup refused: " + reply.text);
      return std::vector<std::optional<std::string>>(keys.size());
    }
    // The element count must equal the keys in this batch (the command minus "MGET"). The mapping
    // of element i to keys[first + i] depends on it.
    if (reply.kind != RedisReply::Kind::array ||
        reply.elements.size() != commands[batch].size() - 1) {
      give_up("unexpected reply to a lookup");
      return std::vector<std::optional<std::string>>(keys.size());
    }
    for (std::size_t i = 0; i < reply.elements.size(); ++i) {
      const RedisReply& value = reply.elements[i];
      // Missing keys come back as nil and are skipped. Checking uses the record key, not the
      // prefixed Redis key.
      if (value.kind != RedisReply::Kind::string) continue;
      if (auto entry = verified_entry(settings_.secret, keys[first + i], value.text)) {
        found[first + i].emplace(*entry);
        ++counts_.entries_found;
      }
    }
  }
  return found;
}

void RemoteTier::store(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Read-only mode is checked before connection(), so a read-only run never connects just to
  // store.
  if (settings_.read_only || entries.empty()) return;
  RedisConnection* redis = connection();
  if (redis == nullptr) return;
  // `lifetime` must outlive the commands that view it.
  const std::string lifetime = std::to_string(kRemoteEntryLifetimeSeconds);
  std::size_t next = 0;
  // bytes_written_ persists across calls, so the 64 MiB bound covers the whole run.
  while (next < entries.size() && bytes_written_ < kRemoteWriteBytes) {
    // One exchange: the entries up to its byte bound (at least one), within the run's bound.
    std::vector<std::string> names;
    std::vector<std::string> values;
    std::uint64_t exchange_bytes = 0;
    while (next < entries.size() && exchange_bytes < kWriteExchangeBytes) {
      const auto& [key, entry] = entries[next++];
      std::string value = signed_value(settings_.secret, key, entry);
      std::string name = remote_key(key);
      const std::uint64_t size = name.size() + value.size();
      // An entry that would overrun the run's bound is skipped rather than ending the loop, so
      // smaller later entries can still fit. Bytes are counted when an entry is queued, before the
      // server accepts it.
      if (bytes_written_ + size > kRemoteWriteBytes) continue;
      bytes_written_ += size;
      exchange_bytes += size;
      names.push_back(std::move(name));
      values.push_back(std::move(value));
    }
    // `next` has already advanced, so an exchange with nothing to send is passed over without
    // reaching the server.
    if (names.empty()) continue;
    std::vector<std::vector<std::string_view>> commands;
    commands.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
      commands.push_back({"SET", names[i], values[i], "EX", lifetime});
    const auto left = time_left();
    if (!left) return;
    const auto start = std::chrono::steady_clock::now();
    // SET replies hold no arrays, hence the element bound of 0. Reading allows 64 bytes per reply
    // plus 4096, so 10 commands may read 4736 bytes.
    auto replies = redis->exchange(commands, *left, *left, 64 * commands.size() + 4096, 0);
    charge(start);
    if (!replies) {
      give_up("write failed: " + replies.error().message);
      return;
    }
    // Replies before an error still count as written. The error stops this exchange's counting and
    // all later exchanges.
    for (const RedisReply& reply : *replies) {
      if (reply.kind == RedisReply::Kind::error) {
        // Full (maxmemory without eviction), a read-only replica, no permission.
        give_up("write refused: " + reply.text);
        return;
      }
      ++counts_.entries_written;
    }
  }
}

void RemoteTier::report() const {
  // A disabled tier already said its problem in the constructor.
  if (!settings_.verbose || !settings_.enabled) return;
  const RemoteTierCounts& now = counts();
  say(std::to_string(now.traffic.round_trips) + " round-trips, " +
      std::to_string(now.traffic.bytes_sent) + " bytes sent, " +
      std::to_string(now.traffic.bytes_received) + " bytes received, " +
      std::to_string(now.entries_found) + " of " + std::to_string(now.keys_asked) +
      " entries found, " + std::to_string(now.entries_written) + " written");
}

}  // namespace velquorin
