// The remote tier against servers that misbehave: whatever they answer, lookups give nothing
// and the tier stays off for the rest of the run, without a crash or a wait beyond its
// timeouts. And against a real server: batches, signatures, read-only mode.
#include "cache/remote_tier.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "cache/entry_tag.hpp"
#include "support/redis_server.hpp"
#include "support/scripted_redis.hpp"

namespace velquorin {
namespace {

// A server on a Unix socket that answers the first request it reads with `answer`, then
// closes the connection or keeps it open until the end.
class CannedServer {
 public:
  CannedServer(std::string answer, bool close_after) {
    char pattern[] = "/tmp/velquorin-canned-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = (dir_ / "s.sock").string();
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    thread_ = std::thread([this, answer = std::move(answer), close_after] {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[65536];
      if (recv(client, buffer, sizeof buffer, 0) > 0) {
        std::size_t sent = 0;
        while (sent < answer.size()) {
          const ssize_t n = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
      }
      if (!close_after) {
        while (!done_ && recv(client, buffer, sizeof buffer, MSG_DONTWAIT) != 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      close(client);
    });
  }
  ~CannedServer() {
    done_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    std::filesystem::remove_all(dir_);
  }
  std::string url() const { return "redis+unix://" + path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
  int listener_ = -1;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

RemoteSettings settings_for(const std::string& url) {
  RemoteSettings settings;
  settings.enabled = true;
  settings.address = *parse_redis_url(url);
  return settings;
}

bool all_missing(const std::vector<std::optional<std::string>>& found) {
  for (const auto& entry : found) {
    if (entry) return false;
  }
  return true;
}

TEST(RemoteTierTest, AMisbehavingServerTurnsTheTierOff) {
  const std::string value = signed_value(std::nullopt, "k1", "entry");
  const std::string bulk = "$" + std::to_string(value.size()) + "\r\n" + value + "\r\n";
  std::string nested = "*2\r\n";
  for (int depth = 0; depth < 12; ++depth)
    nested += "*1\r\n";
  // More than the bound of bytes a batch may take, in one never-ending string.
  std::string flood = "*2\r\n$999999999999\r\n";
  flood.append(2 << 20, 'x');
  struct Case {
    const char* what;
    std::string answer;
    bool close_after;
    std::string problem;  // part of what the tier says; empty: it stays on
  };
  const Case cases[] = {
      {"closes at once", "", true, "closed by the server"},
      {"not the protocol", "HTTP/1.1 400 Bad Request\r\n\r\n", false, "malformed reply"},
      {"an error", "-ERR unknown command\r\n", false, "lookup refused: ERR unknown command"},
      {"a status instead of an array", "+OK\r\n", false, "unexpected reply"},
      {"too few elements", "*1\r\n" + bulk, false, "unexpected reply"},
      {"one reply too many", "*2\r\n" + bulk + bulk + "+OK\r\n", false, "unexpected reply"},
      {"cut in the middle", "*2\r\n" + bulk.substr(0, 7), true, "closed by the server"},
      {"a bulk beyond the bound", flood, false, "reply too large"},
      {"an array beyond any memory", "*2\r\n*9223372036854775807\r\n", false, "malformed reply"},
      // Elements beyond the keys asked for are refused before any room is made for them.
      {"an array beyond a batch", "*257\r\n", false, "reply with too many elements"},
      {"a nested array beyond a batch", "*2\r\n*2000000000\r\n", false,
       "reply with too many elements"},
      {"nested arrays beyond a batch", "*2\r\n*200\r\n*100\r\n", false,
       "reply with too many elements"},
      {"nested too deep", nested, false, "malformed reply"},
      // Well-formed but of no use: nothing found, and the tier goes on.
      {"elements of the wrong kind", "*2\r\n:1\r\n*0\r\n", false, ""},
  };
  for (const Case& c : cases) {
    CannedServer server(c.answer, c.close_after);
    RemoteSettings settings = settings_for(server.url());
    settings.batch_reply_bytes = 1 << 20;  // below the flood
    RemoteTier tier(settings);
    const auto found = tier.fetch({"k1", "k2"});
    ASSERT_EQ(found.size(), 2u) << c.what;
    EXPECT_TRUE(all_missing(found)) << c.what;
    if (c.problem.empty()) {
      EXPECT_EQ(tier.problem(), "") << c.what;
      continue;
    }
    EXPECT_NE(tier.problem().find(c.problem), std::string::npos)
        << c.what << ": " << tier.problem();
    // Off for the rest of the run: no second connection, no second exchange.
    const auto trips = tier.counts().traffic.round_trips;
    EXPECT_TRUE(all_missing(tier.fetch({"k1"}))) << c.what;
    tier.store({{"k3", "entry"}});
    EXPECT_EQ(tier.counts().traffic.round_trips, trips) << c.what;
  }
  // The bulk of the first case, signed by nobody, is taken by a reader without a secret.
  CannedServer server("*2\r\n" + bulk + "$-1\r\n", false);
  RemoteTier tier(settings_for(server.url()));
  const auto found = tier.fetch({"k1", "k2"});
  EXPECT_EQ(found[0], "entry");
  EXPECT_FALSE(found[1]);
}

TEST(RemoteTierTest, AServerThatNeverAnswersCostsOneTimeout) {
  CannedServer server("", false);  // reads the request, answers nothing
  RemoteTier tier(settings_for(server.url()));
  EXPECT_TRUE(all_missing(tier.fetch({"k1"})));
  EXPECT_NE(tier.problem().find("timed out"), std::string::npos) << tier.problem();
  tier.store({{"k1", "entry"}});
  EXPECT_EQ(tier.counts().traffic.round_trips, 1u);
}

// However many exchanges a run makes, a server that answers each of them correctly just
// within any per-exchange timeout costs at most the run's one deadline.
TEST(RemoteTierTest, ASlowServerCostsAtMostTheRunsDeadline) {
  testing::ScriptedRedis server(testing::empty_store_replies, std::chrono::milliseconds(1900));
  RemoteTier tier(settings_for(server.url()));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(all_missing(tier.fetch({"k" + std::to_string(i)})));
    tier.store({{"k" + std::to_string(i), "entry"}});
  }
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(server.answered(), 1);
  EXPECT_EQ(tier.counts().traffic.round_trips, 2u);
  EXPECT_NE(tier.problem().find("timed out"), std::string::npos) << tier.problem();
  // The deadline and the connect timeout, and a margin for a loaded machine.
  EXPECT_LT(spent, kRemoteRunTimeout + kRemoteConnectTimeout + std::chrono::seconds(1));
}

TEST(RemoteTierTest, BatchesSignaturesAndReadOnlyMode) {
  testing::RedisServer redis;
  RemoteSettings writer = settings_for(redis.url());
  writer.secret = "s3cret";
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) {
    keys.push_back("stamp blob" + std::to_string(i) + " pkg/m" + std::to_string(i) + ".py");
    if (i % 2 == 0) entries.emplace_back(keys.back(), "entry " + std::to_string(i));
  }
  {
    RemoteTier tier(writer);
    tier.store(entries);
    EXPECT_EQ(tier.counts().entries_written, 500u);
  }
  EXPECT_EQ(redis.dbsize(), "500\n");
  EXPECT_NE(redis.cli("TTL " + testing::shell_quote(remote_key(keys[0]))).out, "-1\n");

  RemoteTier reader(writer);
  const auto found = reader.fetch(keys);
  ASSERT_EQ(found.size(), keys.size());
  for (int i = 0; i < 1000; ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(found[i], "entry " + std::to_string(i)) << i;
    } else {
      EXPECT_FALSE(found[i]) << i;
    }
  }
  // A thousand keys in batches of a bounded size, pipelined in one round-trip.
  EXPECT_EQ(reader.counts().traffic.round_trips, 1u);

  RemoteSettings stranger = writer;
  stranger.secret = "other";
  RemoteTier unsigned_reader(stranger);
  EXPECT_TRUE(all_missing(unsigned_reader.fetch(keys)));

  RemoteSettings read_only = writer;
  read_only.read_only = true;
  RemoteTier pull_request(read_only);
  pull_request.store({{"new key", "entry"}});
  EXPECT_EQ(pull_request.counts().traffic.round_trips, 0u);
  EXPECT_EQ(redis.dbsize(), "500\n");
}

}  // namespace
}  // namespace velquorin
