// The cache's switch, location and size bound as the environment sets them.
#include "cache/cache_settings.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velquorin {
namespace {

// Gives cache_settings a lookup over the map instead of the process environment. A missing name
// yields nullopt, so an unset variable stays distinct from an empty one.
CacheSettings settings_for(const std::map<std::string, std::string>& env) {
  return cache_settings([&](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

// VELQUORIN_CACHE=off disables the cache in every case, and VELQUORIN_CACHE_DIR wins as given,
// even when relative. Otherwise an absolute XDG_CACHE_HOME gets /velquorin appended, then HOME
// gets /.cache/velquorin without doubling a trailing slash. With no usable base the cache is
// disabled.
TEST(CacheSettingsTest, LocationAndSwitch) {
  struct Case {
    std::map<std::string, std::string> env;
    bool enabled;
    std::string directory;
  };
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, true, "/home/u/.cache/velquorin"},
      {{{"HOME", "/home/u/"}}, true, "/home/u/.cache/velquorin"},
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/xdg"}}, true, "/xdg/velquorin"},
      // A relative or empty XDG_CACHE_HOME is ignored.
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "rel"}}, true, "/home/u/.cache/velquorin"},
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", ""}}, true, "/home/u/.cache/velquorin"},
      {{{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/xdg"}, {"VELQUORIN_CACHE_DIR", "/c"}},
       true,
       "/c"},
      {{{"VELQUORIN_CACHE_DIR", "rel/dir"}}, true, "rel/dir"},
      {{{"HOME", "/home/u"}, {"VELQUORIN_CACHE", "off"}}, false, ""},
      {{{"VELQUORIN_CACHE_DIR", "/c"}, {"VELQUORIN_CACHE", "off"}}, false, ""},
      {{{"HOME", "/home/u"}, {"VELQUORIN_CACHE", "on"}}, true, "/home/u/.cache/velquorin"},
      // Nowhere to put it: no HOME and nothing else.
      {{}, false, ""},
      {{{"HOME", ""}}, false, ""},
      {{{"XDG_CACHE_HOME", "relative"}}, false, ""},
  };
  for (const Case& c : cases) {
    const CacheSettings settings = settings_for(c.env);
    // The directory doubles as the failure label and is compared only in the enabled cases.
    EXPECT_EQ(settings.enabled, c.enabled) << c.directory;
    if (c.enabled) {
      EXPECT_EQ(settings.directory, c.directory);
    }
  }
}

// A size is plain decimal digits with an optional K, M or G in powers of 1024, so 10K is 10 × 1024
// = 10240. 17179869184G is 2^34 × 2^30 = 2^64, one past the uint64 range, so it fails like the
// 20-digit value one above the maximum.
TEST(CacheSettingsTest, MaxSize) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> size;
  };
  const Case cases[] = {
      {"0", 0},
      {"12345", 12345},
      {"10K", 10240},
      {"10k", 10240},
      {"3M", 3ULL << 20},
      {"2G", 2ULL << 30},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt},
      {"17179869184G", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"1.5G", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1T", std::nullopt},
      {"1KB", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_cache_size(c.text), c.size) << c.text;

  // An unset or unparsable VELQUORIN_CACHE_MAX_SIZE falls back to kDefaultCacheMaxSize.
  EXPECT_EQ(settings_for({{"HOME", "/h"}}).max_size, kDefaultCacheMaxSize);
  EXPECT_EQ(settings_for({{"HOME", "/h"}, {"VELQUORIN_CACHE_MAX_SIZE", "5M"}}).max_size,
            5ULL << 20);
  EXPECT_EQ(settings_for({{"HOME", "/h"}, {"VELQUORIN_CACHE_MAX_SIZE", "lots"}}).max_size,
            kDefaultCacheMaxSize);
}

}  // namespace
}  // namespace velquorin
