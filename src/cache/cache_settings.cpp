// Reads the cache's location, switch and size bound from the environment.
#include "cache/cache_settings.hpp"

#include <cstdlib>
#include <limits>

namespace velquorin {

namespace {

std::optional<std::string> non_empty(const EnvironmentLookup& lookup, const char* name) {
  auto value = lookup(name);
  // A variable that is set but empty counts as unset, so an empty VELQUORIN_CACHE_DIR falls
  // through to XDG_CACHE_HOME.
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string joined(std::string base, std::string_view tail) {
  // Callers pass only non-empty values here. "/home/u/" plus ".cache/velquorin" gets no doubled
  // slash.
  if (base.back() != '/') base += '/';
  base += tail;
  return base;
}

}  // namespace

std::optional<std::uint64_t> parse_cache_size(std::string_view text) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        unit = std::uint64_t{1} << 10;
        break;
      case 'M':
      case 'm':
        unit = std::uint64_t{1} << 20;
        break;
      case 'G':
      case 'g':
        unit = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    // Only a K, M or G suffix is stripped: "12k" gives 12 × 1024 = 12288. A lone "K" leaves no
    // digits and fails.
    if (unit != 1) text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : text) {
    // Signs, spaces and decimal points all fail, so "-1", " 5" and "1.5" give nothing.
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks the bound before multiplying: value × 10 + digit stays within the maximum exactly
    // when value ≤ (max − digit) / 10.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > kMax / unit) return std::nullopt;
  return value * unit;
}

CacheSettings cache_settings(const EnvironmentLookup& lookup) {
  CacheSettings settings;
  // Only exactly "off" disables the cache; "OFF" or "0" leave it on. An unset variable compares
  // unequal.
  if (lookup("VELQUORIN_CACHE") == "off") return settings;
  if (auto dir = non_empty(lookup, "VELQUORIN_CACHE_DIR")) {
    settings.directory = *dir;
  } else if (auto xdg = non_empty(lookup, "XDG_CACHE_HOME"); xdg && xdg->front() == '/') {
    settings.directory = joined(*xdg, "velquorin");
  } else if (auto home = non_empty(lookup, "HOME")) {
    settings.directory = joined(*home, ".cache/velquorin");
  } else {
    return settings;
  }
  if (auto text = lookup("VELQUORIN_CACHE_MAX_SIZE")) {
    // A size that cannot be read keeps the 1 GiB default rather than failing.
    if (auto size = parse_cache_size(*text)) settings.max_size = *size;
  }
  settings.enabled = true;
  return settings;
}

CacheSettings cache_settings_from_environment() {
  return cache_settings([](const char* name) -> std::optional<std::string> {
    // The environment is read when each lookup runs, not captured in advance.
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace velquorin
