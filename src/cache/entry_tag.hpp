// Signs entries of the shared remote tier, so that only holders of the secret can make
// entries that other runs accept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquorin {

// The value stored remotely for `entry` under `key`: a signature header, then the entry. With
// a secret the header carries an HMAC-SHA-256 of key and entry; without, it carries none.
std::string signed_value(const std::optional<std::string>& secret, std::string_view key,
                         std::string_view entry);

// The entry inside `value` stored under `key`; nothing when the header is missing or, with a
// secret, when its tag is not the one the secret gives.
std::optional<std::string_view> verified_entry(const std::optional<std::string>& secret,
                                               std::string_view key, std::string_view value);

}  // namespace velquorin
