// Entry layout: a 32-byte header (magic "VQRC", layout version, stamp, payload size and a
// SipHash of key and payload, all little-endian), then the payload: the parse-error flag, the
// symbols and the references, integers as LEB128 varints and texts as length plus bytes. The
// texts that many records share (a symbol's owner classes, a reference's module) are written
// once per entry: each is 0 (absent), 1 followed by a text new to the entry, or 2 + the
// position of an earlier new text.
#include "cache/record_codec.hpp"

#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "python/symbols/siphash.hpp"

namespace velquorin {

namespace {

// Every entry starts with these four bytes, and entry_is_intact rejects anything else.
constexpr std::string_view kMagic = "VQRC";
// 4 bytes of magic, 4 of version, 8 of stamp, 8 of payload size and 8 of checksum make 32.
// encode_entry reserves these bytes first and fills them last.
constexpr std::size_t kHeaderSize = 32;
// Fixed keys: the checksum detects damage, it does not authenticate.
constexpr std::uint64_t kChecksumKey0 = 0x7665'6c71'756f'7269ULL;
// Both halves key the SipHash-1-3 checksum. Changing either one makes every stored entry fail
// entry_is_intact.
constexpr std::uint64_t kChecksumKey1 = 0x6e2d'6361'6368'6531ULL;

// Writes the low `bytes` bytes of value, least significant first, and drops higher bytes. For
// example, 0x0102 with bytes 4 gives 02 01 00 00.
void put_fixed(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Inverse of put_fixed. The caller must keep at + bytes within in; entry_is_intact does this by
// checking the size against the header first.
std::uint64_t get_fixed(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

// The key's length is hashed before the key, so key and payload cannot trade bytes: key "ab" with
// payload "c" differs from key "a" with payload "bc". An entry copied under another key fails the
// check.
std::uint64_t checksum(std::string_view key, std::string_view payload) {
  SipHash13 state = siphash13_start(kChecksumKey0, kChecksumKey1);
  std::string size;
  put_fixed(size, key.size(), 8);
  siphash13_update(state, size);
  siphash13_update(state, key);
  siphash13_update(state, payload);
  return siphash13_finish(state);
}

class Writer {
 public:
  // LEB128 stores seven bits per byte, low bits first, with the high bit set on every byte but the
  // last. For example, 300 is written as 0xAC 0x02.
  void number(std::uint64_t value) {
    while (value >= 0x80) {
      out.push_back(static_cast<char>((value & 0x7f) | 0x80));
      value >>= 7;
    }
    out.push_back(static_cast<char>(value));
  }
  void flag(bool value) { out.push_back(value ? 1 : 0); }
  void text(std::string_view value) {
    number(value.size());
    out.append(value);
  }
  void optional_text(const std::optional<std::string>& value) {
    flag(value.has_value());
    if (value) text(*value);
  }
  std::string out;
};

// Reads the payload; any read past the end or out-of-range value marks it as failed.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool failed() const { return failed_; }
  bool at_end() const { return pos_ == in_.size(); }

  std::uint64_t number() {
    std::uint64_t value = 0;
    // At most ten bytes are read (shifts 0 to 63). A value whose continuation bit is still set
    // after that fails instead of reading further.
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= in_.size()) return fail();
      const auto byte = static_cast<unsigned char>(in_[pos_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return fail();
  }
  // A count of items that each take at least one byte, so a damaged count cannot ask for
  // more memory than the entry could hold.
  std::size_t count() {
    const std::uint64_t value = number();
    // The count is compared against the bytes left, so a count of 1000 with 10 bytes remaining
    // fails before any resize allocates.
    if (value > in_.size() - pos_) return fail();
    return static_cast<std::size_t>(value);
  }
  std::uint64_t choice(std::uint64_t limit) {
    const std::uint64_t value = number();
    // Used for enums and flags. A value of limit or more fails the read; choice(2), for example,
    // accepts only 0 and 1.
    return value < limit ? value : fail();
  }
  bool flag() { return choice(2) == 1; }
  std::string text() {
    const std::size_t size = count();
    // After a failure, fail has already moved pos_ to the end, so returning empty leaves the
    // reader consistent.
    if (failed_) return {};
    std::string value(in_.substr(pos_, size));
    pos_ += size;
    return value;
  }
  std::optional<std::string> optional_text() {
    if (!flag()) return std::nullopt;
    return text();
  }
  void fail_now() { fail(); }

 private:
  // Moving pos_ to the end makes every later read fail too, so callers may check failed() once
  // after a run of reads. The returned 0 is only a placeholder.
  std::uint64_t fail() {
    failed_ = true;
    pos_ = in_.size();
    return 0;
  }
  std::string_view in_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// The shared texts of one entry's references, each written once.
class TextTableWriter {
 public:
  void optional_text(Writer& w, const std::optional<SharedText>& value) {
    // Code 0 means absent. Code 1 adds a new text, and code 2 + n repeats the n-th text added,
    // matching TextTableReader.
    if (!value) return w.number(0);
    // By identity first: the references of one import hold the very same text.
    if (const auto it = by_identity_.find(value->identity()); it != by_identity_.end())
      return w.number(2 + it->second);
    // The next index is the map's current size, which equals the number of texts written with code
    // 1 so far. For example, the third distinct text gets index 2 and is later repeated as code 4.
    const auto [it, inserted] = by_content_.try_emplace(value->view(), by_content_.size());
    // The identity is recorded even on a content hit, so later references to the same object skip
    // the content lookup.
    if (value->identity() != nullptr) by_identity_.emplace(value->identity(), it->second);
    if (!inserted) return w.number(2 + it->second);
    w.number(1);
    w.text(value->view());
  }

 private:
  std::unordered_map<const void*, std::uint64_t> by_identity_;
  std::unordered_map<std::string_view, std::uint64_t> by_content_;
};

// Reads what TextTableWriter wrote, sharing each text among the records that name it.
class TextTableReader {
 public:
  // `owners`: the texts are owners of qualified names, shared with equal owners elsewhere.
  explicit TextTableReader(bool owners = false) : owners_(owners) {}

  std::optional<SharedText> optional_text(Reader& r) {
    const std::uint64_t code = r.number();
    if (code == 0) return std::nullopt;
    if (code == 1) return texts_.emplace_back(owners_ ? shared_owner(r.text()) : r.text());
    // The subtraction is unsigned: code 2 + n is valid only when at least n + 1 texts have been
    // read, and anything larger fails the whole read.
    if (code - 2 >= texts_.size()) {
      r.fail_now();
      return std::nullopt;
    }
    return texts_[code - 2];
  }

 private:
  bool owners_;
  std::vector<SharedText> texts_;
};

// These are the counts of values that choice accepts for each kind. A stored kind at or above its
// count makes decoding fail.
constexpr std::uint64_t kSymbolKinds = 3;
constexpr std::uint64_t kParameterKinds = 5;
constexpr std::uint64_t kReferenceKinds = 14;

// Eight numbers in a fixed order, which read_metrics must mirror exactly.
void write_metrics(Writer& w, const ComplexityMetrics& m) {
  for (std::uint64_t value :
       {m.lines, m.branches, m.loops, m.bool_ops, m.exceptions, m.match, m.with, m.nesting})
    w.number(value);
}

ComplexityMetrics read_metrics(Reader& r) {
  ComplexityMetrics m;
  for (std::uint64_t* value :
       {&m.lines, &m.branches, &m.loops, &m.bool_ops, &m.exceptions, &m.match, &m.with, &m.nesting})
    *value = r.number();
  return m;
}

void write_signature(Writer& w, const Signature& signature) {
  w.number(signature.parameters.size());
  for (const Parameter& p : signature.parameters) {
    w.text(p.name);
    w.number(static_cast<std::uint64_t>(p.kind));
    w.optional_text(p.annotation);
    w.optional_text(p.default_value);
    w.flag(p.has_default);
  }
  w.optional_text(signature.return_annotation);
  w.flag(signature.is_async);
}

Signature read_signature(Reader& r) {
  Signature signature;
  // count bounds the size by the bytes left, so a damaged count cannot make the vector larger than
  // the entry could describe.
  signature.parameters.resize(r.count());
  for (Parameter& p : signature.parameters) {
    p.name = r.text();
    p.kind = static_cast<ParameterKind>(r.choice(kParameterKinds));
    p.annotation = r.optional_text();
    p.default_value = r.optional_text();
    p.has_default = r.flag();
  }
  signature.return_annotation = r.optional_text();
  signature.is_async = r.flag();
  return signature;
}

}  // namespace

// The stamp is written as 16 lowercase hex digits, high nibble first. For example, stamp 0x2a
// gives 000000000000002a, followed by a space, the content id, a space and the path.
std::string record_key(std::uint64_t stamp, std::string_view content_id, std::string_view path,
                       std::string_view import_path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(18 + content_id.size() + path.size());
  for (int shift = 60; shift >= 0; shift -= 4)
    key.push_back(kHex[(stamp >> shift) & 0xf]);
  key.push_back(' ');
  key.append(content_id);
  key.push_back(' ');
  key.append(path);
  if (!import_path.empty()) {
    key.push_back('\0');
    key.append(import_path);
  }
  return key;
}

std::optional<std::string> encode_entry(std::uint64_t stamp, std::string_view key,
                                        std::string_view path, const FileRecords& records) {
  Writer w;
  // Room for the header is left first and overwritten at the end, once the payload size and
  // checksum are known.
  w.out.resize(kHeaderSize);
  w.flag(records.has_parse_errors);
  w.number(records.symbols.size());
  // Owners and reference texts use separate tables, matching the two TextTableReaders in
  // decode_entry. Sharing one table would shift the indices that the reader expects.
  TextTableWriter owners;
  for (const PythonSymbol& s : records.symbols) {
    if (s.path != path) return std::nullopt;
    const QualifiedName& name = s.qualified_name;
    owners.optional_text(w, name.has_owner() ? std::optional(name.owner()) : std::nullopt);
    w.text(name.name());
    w.number(static_cast<std::uint64_t>(s.kind));
    w.text(s.signature_text);
    w.flag(s.signature.has_value());
    if (s.signature) write_signature(w, *s.signature);
    w.text(s.body_hash);
    w.number(s.start_line);
    w.number(s.end_line);
    write_metrics(w, s.metrics);
  }
  w.number(records.references.size());
  TextTableWriter table;
  for (const Reference& ref : records.references) {
    if (ref.path != path) return std::nullopt;
    w.text(ref.name);
    table.optional_text(w, ref.receiver);
    table.optional_text(w, ref.target_name);
    table.optional_text(w, ref.target_module);
    w.number(ref.line);
    w.flag(ref.unresolved);
    w.number(static_cast<std::uint64_t>(ref.kind));
  }

  std::string header;
  header.append(kMagic);
  put_fixed(header, kRecordLayoutVersion, 4);
  put_fixed(header, stamp, 8);
  const std::string_view payload = std::string_view(w.out).substr(kHeaderSize);
  put_fixed(header, payload.size(), 8);
  put_fixed(header, checksum(key, payload), 8);
  // The header built above is exactly 4 + 4 + 8 + 8 + 8 = 32 bytes, so this copy fills the
  // reserved space and nothing more.
  std::memcpy(w.out.data(), header.data(), kHeaderSize);
  return std::move(w.out);
}

bool entry_is_intact(std::uint64_t stamp, std::string_view key, std::string_view entry) {
  if (entry.size() < kHeaderSize || entry.substr(0, 4) != kMagic) return false;
  // Version and stamp are compared before the checksum, so entries from other layouts or builds
  // are rejected without hashing.
  if (get_fixed(entry, 4, 4) != kRecordLayoutVersion || get_fixed(entry, 8, 8) != stamp) {
    return false;
  }
  const std::string_view payload = entry.substr(kHeaderSize);
  // A size mismatch catches truncated or extended rows. The checksum over key and payload catches
  // altered bytes and rows placed under another key.
  return get_fixed(entry, 16, 8) == payload.size() &&
         get_fixed(entry, 24, 8) == checksum(key, payload);
}

std::optional<FileRecords> decode_entry(std::uint64_t stamp, std::string_view key,
                                        std::string_view path, std::string_view entry) {
  // The entry is checked here as well, so decode_entry does not depend on the caller having
  // checked it.
  if (!entry_is_intact(stamp, key, entry)) return std::nullopt;
  Reader r(entry.substr(kHeaderSize));
  FileRecords records;
  records.has_parse_errors = r.flag();
  records.symbols.resize(r.count());
  TextTableReader owners(true);
  for (PythonSymbol& s : records.symbols) {
    s.path = path;
    auto owner = owners.optional_text(r);
    s.qualified_name = QualifiedName(owner.value_or(SharedText()), r.text());
    s.kind = static_cast<SymbolKind>(r.choice(kSymbolKinds));
    s.signature_text = r.text();
    if (r.flag()) s.signature = read_signature(r);
    s.body_hash = r.text();
    s.start_line = r.number();
    s.end_line = r.number();
    s.metrics = read_metrics(r);
    // Checking after each record stops a damaged entry early, instead of filling the rest of the
    // resized vector with empty records.
    if (r.failed()) return std::nullopt;
  }
  records.references.resize(r.count());
  // One SharedText for the path is built and assigned to each reference.
  const SharedText shared_path(path);
  TextTableReader table;
  for (Reference& ref : records.references) {
    ref.path = shared_path;
    ref.name = r.text();
    ref.receiver = table.optional_text(r);
    ref.target_name = table.optional_text(r);
    ref.target_module = table.optional_text(r);
    ref.line = r.number();
    ref.unresolved = r.flag();
    ref.kind = static_cast<ReferenceKind>(r.choice(kReferenceKinds));
    if (r.failed()) return std::nullopt;
  }
  // Trailing bytes also reject the entry: the payload must end exactly after the last reference.
  if (r.failed() || !r.at_end()) return std::nullopt;
  return records;
}

}  // namespace velquorin
