// Where the record cache lives and how large it may grow, as the environment sets it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velquorin {

inline constexpr std::uint64_t kDefaultCacheMaxSize = std::uint64_t{1} << 30;  // 1 GiB

struct CacheSettings {
  bool enabled = false;
  std::string directory;  // the folder that holds the store
  std::uint64_t max_size = kDefaultCacheMaxSize;
};

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The settings from VELQUORIN_CACHE ("off" disables), VELQUORIN_CACHE_DIR, XDG_CACHE_HOME
// (absolute only), HOME and VELQUORIN_CACHE_MAX_SIZE. Without a usable location the cache is
// off; an unreadable size gives the default.
CacheSettings cache_settings(const EnvironmentLookup& lookup);

// The same from the process environment.
CacheSettings cache_settings_from_environment();

// A size in bytes: digits with an optional K, M or G suffix (powers of 1024, either case).
// Nothing for anything else, or when it overflows.
std::optional<std::uint64_t> parse_cache_size(std::string_view text);

}  // namespace velquorin
