// Signed values of the remote tier: only the holder of the secret makes values that are
// accepted, for the key they were made for.
#include "cache/entry_tag.hpp"

#include <gtest/gtest.h>

namespace velquorin {
namespace {

TEST(EntryTagTest, OnlyTheSecretsOwnValuesPass) {
  const std::optional<std::string> secret = "s3cret";
  const std::optional<std::string> other = "s3creT";
  const std::optional<std::string> none;
  const std::string key = "stamp blob pkg/a.py";
  const std::string entry("VQRC\0entry bytes", 16);
  const std::string value = signed_value(secret, key, entry);
  EXPECT_EQ(verified_entry(secret, key, value), entry);
  // A reader without the secret cannot check the tag, and takes the entry as it is.
  EXPECT_EQ(verified_entry(none, key, value), entry);
  EXPECT_EQ(verified_entry(none, key, signed_value(none, key, entry)), entry);

  std::string flipped_entry = value;
  flipped_entry.back() ^= 1;
  std::string flipped_tag = value;
  flipped_tag[10] ^= 1;
  struct Case {
    const char* what;
    std::optional<std::string> reader;
    std::string key;
    std::string value;
  };
  const Case refused[] = {
      {"unsigned", secret, key, signed_value(none, key, entry)},
      {"another secret", secret, key, signed_value(other, key, entry)},
      {"entry changed", secret, key, flipped_entry},
      {"tag changed", secret, key, flipped_tag},
      {"made for another key", secret, "stamp blob pkg/b.py", value},
      {"header cut", secret, key, value.substr(0, 20)},
      {"no header", none, key, entry},
      {"empty", none, key, ""},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(verified_entry(c.reader, c.key, c.value)) << c.what;
  }
}

}  // namespace
}  // namespace velquorin
