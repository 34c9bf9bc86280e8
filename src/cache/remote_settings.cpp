// Reads the remote tier's address, secret, mode and verbosity from the environment.
#include "cache/remote_settings.hpp"

#include <cstdlib>

namespace velquorin {

namespace {

// Digits only, at most `max`; nothing otherwise.
std::optional<int> small_number(std::string_view text, int max) {
  // The nine-digit cap keeps the loop from overflowing int, since 999999999 fits. Longer text
  // fails even when it is only leading zeros, and a sign or a space fails the digit test. For
  // example, "16" with `max` 15 is rejected after parsing.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// Returns -1 for any character that is not a hex digit, and both callers check for it before using
// the value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Each '%' needs two more characters. For "a%4" at i=1, i+2 is 3, which is not below the size
    // 3, so the text is rejected rather than read past its end.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit(text[i + 1]);
    const int low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Two hex digits make one byte, high digit first. No value is excluded, so an escape can yield
    // any of the 256 byte values.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

constexpr int kMaxDatabase = 1 << 20;

// [[user]:password@] before the host or the socket path; the address's credentials.
Status take_credentials(std::string_view userinfo, RedisAddress& address) {
  // The first ':' splits user from password, so a raw ':' can appear in the password but not in
  // the user. An empty user before the ':' stays empty, which the address reads as the default
  // user.
  const auto colon = userinfo.find(':');
  if (colon == std::string_view::npos) return Error{"no ':' before the password", {}};
  auto user = percent_decoded(userinfo.substr(0, colon));
  auto password = percent_decoded(userinfo.substr(colon + 1));
  if (!user || !password) return Error{"invalid percent escape in the credentials", {}};
  address.user = std::move(*user);
  address.password = std::move(*password);
  return ok_status();
}

Result<RedisAddress> parse_unix_url(std::string_view rest) {
  RedisAddress address;
  // A slash at index 0 means there are no credentials. A first slash anywhere else must directly
  // follow the '@' that ends the userinfo, so credentials here cannot hold a raw '/'. With no
  // slash at all, `rest` stays whole and fails the absolute-path check below.
  if (const auto slash = rest.find('/'); slash != 0 && slash != std::string_view::npos) {
    const std::string_view userinfo = rest.substr(0, slash);
    if (userinfo.back() != '@') return Error{"socket path is not absolute", {}};
    if (auto taken = take_credentials(userinfo.substr(0, userinfo.size() - 1), address); !taken) {
      return std::move(taken).error();
    }
    rest = rest.substr(slash);
  }
  std::string_view path = rest;
  if (const auto query = rest.find('?'); query != std::string_view::npos) {
    path = rest.substr(0, query);
    const std::string_view parameter = rest.substr(query + 1);
    // Only the single parameter db= is accepted, and everything after it must be the number, so
    // "db=2&x=1" fails.
    if (parameter.substr(0, 3) != "db=") return Error{"unsupported socket URL parameter", {}};
    const auto database = small_number(parameter.substr(3), kMaxDatabase);
    if (!database) return Error{"invalid database number", {}};
    address.database = *database;
  }
  if (path.empty() || path.front() != '/') return Error{"socket path is not absolute", {}};
  address.socket_path = std::string(path);
  return address;
}

Result<RedisAddress> parse_tcp_url(std::string_view rest) {
  RedisAddress address;
  std::string_view authority = rest;
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    const std::string_view db = rest.substr(slash + 1);
    if (!db.empty()) {
      const auto database = small_number(db, kMaxDatabase);
      if (!database) return Error{"invalid database number", {}};
      address.database = *database;
    }
  }
  // rfind takes the last '@', so a raw '@' in the password stays in the userinfo and the host
  // after it holds none.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    if (auto taken = take_credentials(userinfo, address); !taken) return std::move(taken).error();
  }
  std::string_view host = authority;
  std::string_view port;
  // Brackets let an IPv6 host keep its colons: "[::1]:6380" gives host "::1" and port "6380".
  // Without brackets the last ':' splits, so "cache:6380" gives "cache" and "6380".
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return Error{"unclosed '[' in the host", {}};
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Error{"unexpected text after the host", {}};
      port = after.substr(1);
      if (port.empty()) return Error{"invalid port", {}};
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return Error{"invalid port", {}};
  }
  if (host.empty()) return Error{"no host", {}};
  // With no port the address keeps 6379. Port 0 and anything above 65535 are rejected.
  if (!port.empty()) {
    const auto number = small_number(port, 65535);
    if (!number || *number == 0) return Error{"invalid port", {}};
    address.port = *number;
  }
  address.host = std::string(host);
  return address;
}

}  // namespace

Result<RedisAddress> parse_redis_url(std::string_view url) {
  constexpr std::string_view kTcp = "redis://";
  constexpr std::string_view kUnix = "redis+unix://";
  if (url.substr(0, kTcp.size()) == kTcp) return parse_tcp_url(url.substr(kTcp.size()));
  if (url.substr(0, kUnix.size()) == kUnix) return parse_unix_url(url.substr(kUnix.size()));
  return Error{"not a redis:// or redis+unix:// URL", {}};
}

RemoteSettings remote_settings(const EnvironmentLookup& lookup) {
  RemoteSettings settings;
  // Verbosity is read first, so a tier that stays off can still report the problem that kept it
  // off.
  settings.verbose = lookup("VELQUORIN_REMOTE_CACHE_VERBOSE") == "1";
  const auto url = lookup("VELQUORIN_REMOTE_CACHE");
  // When the variable is unset or empty, `enabled` stays false and `problem` stays empty, so
  // nothing is reported.
  if (!url || url->empty()) return settings;
  auto address = parse_redis_url(*url);
  if (!address) {
    settings.problem = "invalid VELQUORIN_REMOTE_CACHE: " + address.error().message;
    return settings;
  }
  settings.address = std::move(*address);
  // An empty key counts as no key, so entries go unsigned and unchecked.
  if (auto secret = lookup("VELQUORIN_REMOTE_CACHE_KEY"); secret && !secret->empty()) {
    settings.secret = std::move(*secret);
  }
  // A misspelt mode turns the tier off rather than letting a job write that should not.
  const auto mode = lookup("VELQUORIN_REMOTE_CACHE_MODE");
  if (mode && !mode->empty() && *mode != "read-only" && *mode != "read-write") {
    settings.problem = "invalid VELQUORIN_REMOTE_CACHE_MODE: " + *mode;
    return settings;
  }
  // Comparing the optional with "read-only" is false when it holds nothing, so an unset or empty
  // mode means read-write.
  settings.read_only = mode == "read-only";
  settings.enabled = true;
  return settings;
}

RemoteSettings remote_settings_from_environment() {
  return remote_settings([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace velquorin
