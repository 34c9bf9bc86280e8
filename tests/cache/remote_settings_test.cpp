// The remote tier's address, secret and mode as the environment sets them.
#include "cache/remote_settings.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velquorin {
namespace {

// Each good URL is compared with every field of the parsed address. The table shows the defaults:
// port 6379 and database 0 when the URL omits them, and an empty host for redis+unix. The password
// is absent unless the userinfo has a colon. Userinfo ends at the last "@" before the host, so
// "ci:p@ss@cache" gives user "ci" and password "p@ss", and "%3A" is percent-decoded into ":".
TEST(RemoteSettingsTest, RedisUrls) {
  struct Case {
    std::string url;
    std::string host;  // empty for a socket or an error
    int port;
    std::string socket;
    std::string user;
    std::optional<std::string> password;
    int database;
  };
  const Case good[] = {
      {"redis://cache.internal", "cache.internal", 6379, "", "", std::nullopt, 0},
      {"redis://cache:6380/2", "cache", 6380, "", "", std::nullopt, 2},
      {"redis://cache/", "cache", 6379, "", "", std::nullopt, 0},
      {"redis://:pa%3Ass@cache", "cache", 6379, "", "", "pa:ss", 0},
      {"redis://ci:p@ss@cache:1/15", "cache", 1, "", "ci", "p@ss", 15},
      {"redis://[::1]:7000", "::1", 7000, "", "", std::nullopt, 0},
      {"redis://[::1]", "::1", 6379, "", "", std::nullopt, 0},
      {"redis+unix:///run/redis.sock", "", 6379, "/run/redis.sock", "", std::nullopt, 0},
      {"redis+unix:///run/redis.sock?db=3", "", 6379, "/run/redis.sock", "", std::nullopt, 3},
      {"redis+unix://ci:pw@/run/r@dis.sock?db=1", "", 6379, "/run/r@dis.sock", "ci", "pw", 1},
  };
  for (const Case& c : good) {
    auto address = parse_redis_url(c.url);
    // ASSERT rather than EXPECT because the checks below dereference the address, so a failed
    // parse must stop here; error() is read only on that failure path.
    ASSERT_TRUE(address) << c.url << ": " << address.error().message;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->socket_path, c.socket) << c.url;
    EXPECT_EQ(address->user, c.user) << c.url;
    EXPECT_EQ(address->password, c.password) << c.url;
    EXPECT_EQ(address->database, c.database) << c.url;
  }
  // Refused: no scheme or another scheme, an empty host, and a port that is empty, zero, too large
  // or not a number. Also refused: a database that is negative, not a number or overflowing,
  // userinfo without a colon, and percent escapes that are not two hex digits. So are an unclosed
  // or trailed IPv6 bracket, a relative or missing socket path, and any query but a non-empty
  // numeric db.
  for (const char* bad : {"",
                          "cache:6379",
                          "http://cache",
                          "redis://",
                          "redis://:6379",
                          "redis://cache:",
                          "redis://cache:0",
                          "redis://cache:65536",
                          "redis://cache:80x",
                          "redis://cache/x",
                          "redis://cache/-1",
                          "redis://cache/99999999999",
                          "redis://secret@cache",
                          "redis://:%zz@cache",
                          "redis://:%4@cache",
                          "redis://[::1",
                          "redis://[::1]x",
                          "redis+unix://relative.sock",
                          "redis+unix://",
                          "redis+unix://pw@/s.sock",
                          "redis+unix://:pw/s.sock",
                          "redis+unix:///s.sock?db=",
                          "redis+unix:///s.sock?db=x",
                          "redis+unix:///s.sock?timeout=1"}) {
    EXPECT_FALSE(parse_redis_url(bad)) << bad;
  }
}

// Feeds remote_settings a lookup over the given map instead of the real environment, answering
// nullopt for any name the map lacks, so each case sees only its own variables.
RemoteSettings settings_for(const std::map<std::string, std::string>& env) {
  return remote_settings([&](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(RemoteSettingsTest, SwitchSecretAndMode) {
  const std::string url = "redis+unix:///r.sock";
  struct Case {
    std::map<std::string, std::string> env;
    bool enabled;
    bool problem;
    bool read_only;
    std::optional<std::string> secret;
  };
  // An unset or empty VELQUORIN_REMOTE_CACHE means off with no problem. A URL that fails to parse,
  // or a mode other than read-only and read-write, means off with a problem set.
  const Case cases[] = {
      {{}, false, false, false, std::nullopt},
      {{{"VELQUORIN_REMOTE_CACHE", ""}}, false, false, false, std::nullopt},
      {{{"VELQUORIN_REMOTE_CACHE", "redis:/x"}}, false, true, false, std::nullopt},
      {{{"VELQUORIN_REMOTE_CACHE", url}}, true, false, false, std::nullopt},
      {{{"VELQUORIN_REMOTE_CACHE", url}, {"VELQUORIN_REMOTE_CACHE_KEY", "k"}},
       true,
       false,
       false,
       "k"},
      // An empty secret is no secret.
      {{{"VELQUORIN_REMOTE_CACHE", url}, {"VELQUORIN_REMOTE_CACHE_KEY", ""}},
       true,
       false,
       false,
       std::nullopt},
      {{{"VELQUORIN_REMOTE_CACHE", url}, {"VELQUORIN_REMOTE_CACHE_MODE", "read-only"}},
       true,
       false,
       true,
       std::nullopt},
      {{{"VELQUORIN_REMOTE_CACHE", url}, {"VELQUORIN_REMOTE_CACHE_MODE", "read-write"}},
       true,
       false,
       false,
       std::nullopt},
      // A misspelt mode must not let the job write.
      {{{"VELQUORIN_REMOTE_CACHE", url}, {"VELQUORIN_REMOTE_CACHE_MODE", "readonly"}},
       false,
       true,
       false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const RemoteSettings settings = settings_for(c.env);
    // std::map orders names, so begin() is VELQUORIN_REMOTE_CACHE whenever it is set and the
    // failure label is the URL.
    const std::string what = c.env.empty() ? "no variables" : c.env.begin()->second;
    EXPECT_EQ(settings.enabled, c.enabled) << what;
    EXPECT_EQ(!settings.problem.empty(), c.problem) << what;
    // Mode and secret are compared only for enabled settings.
    if (c.enabled) {
      EXPECT_EQ(settings.read_only, c.read_only) << what;
      EXPECT_EQ(settings.secret, c.secret) << what;
    }
  }
  // Only the exact value "1" turns verbose on; "yes" leaves it off.
  EXPECT_TRUE(settings_for({{"VELQUORIN_REMOTE_CACHE_VERBOSE", "1"}}).verbose);
  EXPECT_FALSE(settings_for({{"VELQUORIN_REMOTE_CACHE_VERBOSE", "yes"}}).verbose);
}

}  // namespace
}  // namespace velquorin
