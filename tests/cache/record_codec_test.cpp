// Cache entries: every record field survives a round trip, and any damage, truncation,
// foreign key or other version reads as a miss.
#include "cache/record_codec.hpp"

#include <gtest/gtest.h>

namespace velquorin {
namespace {

// record_key writes this stamp as 16 lower-case hex digits, as KeyNamesStampContentAndPath shows.
constexpr std::uint64_t kStamp = 0x0123456789abcdefULL;
const std::string kPath = "pkg/sub/mod.py";

// These records hit edge encodings: an empty annotation and an empty default that must stay
// distinct from absent ones, and line numbers past 16 and 32 bits. They also include a name with
// non-ASCII bytes and a newline, and signature text with an embedded NUL.
FileRecords sample_records() {
  FileRecords records;
  records.has_parse_errors = true;
  PythonSymbol function;
  function.path = kPath;
  function.qualified_name = "Service.start";
  function.kind = SymbolKind::method;
  function.signature_text = "async def start(self, /, a: int = 1, *args, key, **kw) -> \"T\":";
  Signature signature;
  signature.parameters = {
      {"self", ParameterKind::positional_only, std::nullopt, std::nullopt, false},
      {"a", ParameterKind::positional_or_keyword, "int", "1", true},
      {"args", ParameterKind::var_positional, std::nullopt, std::nullopt, false},
      {"key", ParameterKind::keyword_only, "", std::nullopt, true},
      {"kw", ParameterKind::var_keyword, std::nullopt, "", false},
  };
  signature.return_annotation = "\"T\"";
  signature.is_async = true;
  function.signature = signature;
  function.body_hash = "0123456789abcdef";
  function.start_line = 300;
  function.end_line = 1ULL << 40;
  function.metrics = {1, 2, 3, 4, 5, 6, 7, 1000};
  PythonSymbol klass;
  klass.path = kPath;
  klass.qualified_name = "Ünïcode\nname";
  klass.kind = SymbolKind::class_;
  // The length-taking constructor keeps the NUL and the byte after it, which a C string would cut
  // off.
  klass.signature_text = std::string("class A:\0x", 10);
  klass.body_hash = "ffffffffffffffff";
  records.symbols = {function, klass};

  Reference import;
  import.path = kPath;
  import.name = "os.path";
  import.kind = ReferenceKind::import;
  import.line = 1;
  Reference from;
  from.path = kPath;
  from.name = "join";
  from.target_name = "join";
  from.target_module = "..pkg";
  from.kind = ReferenceKind::from_import;
  from.line = 2;
  // The call sets an empty receiver and the unresolved flag, so an empty present receiver must
  // survive decoding as distinct from none.
  Reference call;
  call.path = kPath;
  call.name = "start";
  call.receiver = "";
  call.unresolved = true;
  call.kind = ReferenceKind::attribute_call;
  call.line = 70000;
  records.references = {import, from, call};
  return records;
}

// Symbols are compared field by field, so a failure names the field. ASSERT_EQ on the counts stops
// the test before the loop could index past the shorter list.
void expect_same(const FileRecords& a, const FileRecords& b) {
  EXPECT_EQ(a.has_parse_errors, b.has_parse_errors);
  ASSERT_EQ(a.symbols.size(), b.symbols.size());
  for (std::size_t i = 0; i < a.symbols.size(); ++i) {
    const PythonSymbol& x = a.symbols[i];
    const PythonSymbol& y = b.symbols[i];
    EXPECT_EQ(x.path, y.path);
    EXPECT_EQ(x.qualified_name, y.qualified_name);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.signature_text, y.signature_text);
    EXPECT_EQ(x.signature, y.signature);
    EXPECT_EQ(x.body_hash, y.body_hash);
    EXPECT_EQ(x.start_line, y.start_line);
    EXPECT_EQ(x.end_line, y.end_line);
    EXPECT_EQ(x.metrics, y.metrics);
  }
  EXPECT_EQ(a.references, b.references);
}

// Both the full sample and empty records must pass entry_is_intact and decode back to equal
// records.
TEST(RecordCodecTest, EveryFieldSurvivesARoundTrip) {
  const std::string key = record_key(kStamp, "abc123", kPath);
  for (const FileRecords& records : {sample_records(), FileRecords{}}) {
    auto entry = encode_entry(kStamp, key, kPath, records);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry_is_intact(kStamp, key, *entry));
    auto back = decode_entry(kStamp, key, kPath, *entry);
    ASSERT_TRUE(back);
    expect_same(records, *back);
  }
}

// The references of one import share its module text: an entry holds it once, whatever the
// number of calls, and the decoded references share one text again. Equal texts held apart
// are stored once too.
TEST(RecordCodecTest, SharedTextsAreStoredOnceAndSharedAgain) {
  // The test spreads two 10000-character texts over 100 references, and an entry under 22000 bytes
  // can hold each of them only about once.
  const SharedText module(std::string(10000, 'm'));
  const SharedText name(std::string(10000, 'n'));
  FileRecords records;
  for (int i = 0; i < 100; ++i) {
    Reference call;
    call.path = kPath;
    call.name = "g";
    call.receiver = module;
    call.target_name = name;
    // Odd i shares module itself; even i holds an equal copy, which the entry must still store
    // once.
    call.target_module = i % 2 ? module : SharedText(module.str());  // same text, held apart
    call.line = static_cast<std::uint64_t>(i) + 1;
    records.references.push_back(call);
  }
  const std::string key = record_key(kStamp, "abc123", kPath);
  const auto entry = encode_entry(kStamp, key, kPath, records);
  ASSERT_TRUE(entry);
  EXPECT_LT(entry->size(), 2 * 10000 + 2000);
  const auto back = decode_entry(kStamp, key, kPath, *entry);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->references, records.references);
  const Reference& first = back->references.front();
  for (const Reference& ref : back->references) {
    EXPECT_TRUE(ref.path.same_as(first.path));
    EXPECT_TRUE(ref.receiver->same_as(*first.receiver));
    // After decoding, receiver and target_module are the very same text, even where the input held
    // copies.
    EXPECT_TRUE(ref.target_module->same_as(*first.receiver));
    EXPECT_TRUE(ref.target_name->same_as(*first.target_name));
  }
}

// The owner of many methods (a class with a long name) is stored once per entry, and the
// decoded methods share it again, with the same owner text as a parse of the file would give.
TEST(RecordCodecTest, OwnersAreStoredOnceAndSharedAgain) {
  const SharedText owner = shared_owner(std::string(10000, 'K') + ".Inner");
  FileRecords records;
  for (int i = 0; i < 100; ++i) {
    PythonSymbol method;
    method.path = kPath;
    method.kind = SymbolKind::method;
    // Same owner text, held apart every other time.
    method.qualified_name =
        QualifiedName(i % 2 ? owner : SharedText(owner.str()), "m" + std::to_string(i));
    method.body_hash = "0123456789abcdef";
    records.symbols.push_back(method);
  }
  const std::string key = record_key(kStamp, "abc123", kPath);
  const auto entry = encode_entry(kStamp, key, kPath, records);
  ASSERT_TRUE(entry);
  // Staying under 14000 bytes for 100 methods means the 10006-character owner is written about
  // once.
  EXPECT_LT(entry->size(), 10000 + 4000);
  const auto back = decode_entry(kStamp, key, kPath, *entry);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->symbols.size(), records.symbols.size());
  for (std::size_t i = 0; i < records.symbols.size(); ++i) {
    EXPECT_EQ(back->symbols[i].qualified_name, records.symbols[i].qualified_name);
    // The check compares against owner itself, not just its text, so decoding must return that
    // shared instance.
    EXPECT_TRUE(back->symbols[i].qualified_name.owner().same_as(owner)) << i;
  }
}

// The key joins the stamp in hex, the content id and the path with single spaces; a space inside
// the path stays as it is.
TEST(RecordCodecTest, KeyNamesStampContentAndPath) {
  EXPECT_EQ(record_key(kStamp, "e69de29b", "a b.py"), "0123456789abcdef e69de29b a b.py");
}

// Encoding yields nothing when any reference or symbol belongs to a path other than the one given.
TEST(RecordCodecTest, RecordsOfAnotherPathAreNotStored) {
  FileRecords records = sample_records();
  records.references.back().path = "other.py";
  EXPECT_FALSE(encode_entry(kStamp, "k", kPath, records));
  records = sample_records();
  records.symbols.front().path = "other.py";
  EXPECT_FALSE(encode_entry(kStamp, "k", kPath, records));
}

// Flipping the lowest or the highest bit of any single byte must make the entry a miss.
TEST(RecordCodecTest, AnyChangedByteOrTruncationIsAMiss) {
  const std::string key = record_key(kStamp, "abc123", kPath);
  const std::string entry = *encode_entry(kStamp, key, kPath, sample_records());
  for (std::size_t at = 0; at < entry.size(); ++at) {
    for (unsigned char bit : {0x01, 0x80}) {
      std::string damaged = entry;
      damaged[at] = static_cast<char>(damaged[at] ^ bit);
      EXPECT_FALSE(decode_entry(kStamp, key, kPath, damaged)) << "byte " << at;
    }
  }
  // Every proper prefix, from empty upward, is a miss, and so is the entry with one extra trailing
  // byte.
  for (std::size_t size = 0; size < entry.size(); ++size) {
    EXPECT_FALSE(decode_entry(kStamp, key, kPath, entry.substr(0, size))) << "size " << size;
  }
  EXPECT_FALSE(decode_entry(kStamp, key, kPath, entry + "x"));
}

TEST(RecordCodecTest, ForeignOrOtherVersionEntriesAreMisses) {
  const std::string key = record_key(kStamp, "abc123", kPath);
  const std::string entry = *encode_entry(kStamp, key, kPath, sample_records());
  // Another stamp (extraction or grammar changed), another key (an entry moved under a
  // different file), another layout version, and text that is no entry at all.
  EXPECT_FALSE(decode_entry(kStamp + 1, key, kPath, entry));
  EXPECT_FALSE(decode_entry(kStamp, record_key(kStamp, "abc124", kPath), kPath, entry));
  std::string other_layout = entry;
  // The test writes the layout version at byte 4, one above the current version.
  other_layout[4] = static_cast<char>(kRecordLayoutVersion + 1);
  EXPECT_FALSE(decode_entry(kStamp, key, kPath, other_layout));
  EXPECT_FALSE(decode_entry(kStamp, key, kPath, std::string(64, '\0')));
  EXPECT_FALSE(decode_entry(kStamp, key, kPath, "VQRC"));
}

}  // namespace
}  // namespace velquorin
