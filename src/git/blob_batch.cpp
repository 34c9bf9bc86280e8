// One `git cat-file --batch` run for the blobs of a revision: requests are "REV:PATH" lines,
// answers are "<oid> <type> <size>" headers followed by the contents, or "<name> missing".
#include "git/blob_batch.hpp"

#include <charconv>
#include <string_view>

#include "core/text.hpp"

namespace velquorin {

namespace {

// A name that one request line can carry unchanged.
bool sendable(std::string_view name) {
  // Only names with no newline, no trailing "\r" and at least one byte are sent. Any other name
  // gets no request and no answer, so read_objects_batch leaves its entry empty.
  return name.find('\n') == std::string_view::npos && !ends_with(name, "\r") && !name.empty();
}

// Accepts exactly 40 or 64 lowercase hex digits, the lengths of SHA-1 and SHA-256 object ids.
bool is_hex(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

struct Header {
  std::string_view oid;
  std::string_view type;
  std::size_t size = 0;
};

// Parses "<oid> <type> <size>"; false for any other line (such as "<name> missing").
bool parse_header(std::string_view line, Header& header) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  header.oid = line.substr(0, first);
  header.type = line.substr(first + 1, second - first - 1);
  const std::string_view size = line.substr(second + 1);
  // A line such as "<40 hex> blob 12" yields type "blob" and size 12. A "missing" line whose name
  // holds a space also splits into three parts, but its first part fails is_hex.
  if (!is_hex(header.oid) || header.type.empty() || size.empty()) return false;
  auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), header.size);
  return ec == std::errc() && end == size.data() + size.size();
}

// Splits the batch's output, arriving in chunks of any size, into answers.
class AnswerParser {
 public:
  // Keeps references to `sent` and `on_answer`, so both must outlive the parser, as they do in
  // stream_objects_batch.
  AnswerParser(const std::vector<std::size_t>& sent, const BatchAnswer& on_answer)
      : sent_(sent), on_answer_(on_answer) {}

  // False when the output is malformed or the receiver asked to stop.
  bool feed(std::string_view chunk) {
    // Unparsed bytes live in pending_ from offset_ onward, and each chunk is appended there. A
    // header or body split across chunks waits until enough bytes have arrived.
    pending_.append(chunk);
    while (true) {
      const std::string_view rest(pending_.data() + offset_, pending_.size() - offset_);
      if (!in_body_) {
        const std::size_t eol = rest.find('\n');
        if (eol == std::string_view::npos) break;
        const std::string_view line = rest.substr(0, eol);
        offset_ += eol + 1;
        // A header after every sent name has been answered is more output than was requested, so
        // it is treated as malformed.
        if (next_ >= sent_.size()) return false;
        if (!parse_header(line, header_)) {
          if (!ends_with(line, " missing") && !ends_with(line, " ambiguous")) return false;
          if (!answer(std::nullopt)) return false;
          continue;
        }
        // The oid is copied because header_ views point into pending_, which may be erased or
        // reallocated before the body arrives. Only header_.size is read afterwards.
        oid_ = std::string(header_.oid);
        is_blob_ = header_.type == "blob";
        in_body_ = true;
        continue;
      }
      // A body needs its size in bytes plus the newline that git adds after it, so size 12 waits
      // for 13 bytes.
      if (rest.size() < header_.size + 1) break;
      if (rest[header_.size] != '\n') return false;
      std::optional<BatchBlob> blob;
      // Bodies of other types, such as trees or commits, are consumed but answered with nothing.
      if (is_blob_) blob = BatchBlob{std::move(oid_), std::string(rest.substr(0, header_.size))};
      offset_ += header_.size + 1;
      in_body_ = false;
      if (!answer(std::move(blob))) return false;
    }
    // Drop what has been consumed once it outweighs what is left.
    if (offset_ > 0 && offset_ >= pending_.size() - offset_) {
      pending_.erase(0, offset_);
      offset_ = 0;
    }
    return true;
  }

  // Half a body or any output left over after the last answer counts as incomplete.
  bool complete() const { return next_ == sent_.size() && offset_ == pending_.size(); }

 private:
  // Maps the answer's position in request order back to the name's index through sent_.
  bool answer(std::optional<BatchBlob>&& blob) {
    return on_answer_(sent_[next_++], std::move(blob));
  }

  const std::vector<std::size_t>& sent_;
  const BatchAnswer& on_answer_;
  std::string pending_;
  std::size_t offset_ = 0;
  std::size_t next_ = 0;
  bool in_body_ = false;
  bool is_blob_ = false;
  Header header_;
  std::string oid_;
};

}  // namespace

bool stream_objects_batch(const GitRunner& runner, const std::vector<std::string>& names,
                          const BatchAnswer& on_answer) {
  // sent[k] is the index in `names` of the k-th request line.
  std::vector<std::size_t> sent;
  std::string input;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!sendable(names[i])) continue;
    sent.push_back(i);
    input += names[i];
    input += '\n';
  }
  // With nothing to send, no process is started and the batch counts as complete.
  if (sent.empty()) return true;
  AnswerParser parser(sent, on_answer);
  GitOutcome outcome =
      run_git_streaming(runner, {"cat-file", "--batch"}, input,
                        [&](std::string_view chunk) { return parser.feed(chunk); });
  // Success needs both a clean git exit and every request answered with no bytes left over.
  return std::holds_alternative<GitSuccess>(outcome) && parser.complete();
}

std::optional<std::vector<std::optional<BatchBlob>>> read_blobs_batch(
    const GitRunner& runner, const std::string& revision, const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths)
    names.push_back(revision + ":" + path);
  return read_objects_batch(runner, names);
}

std::optional<std::vector<std::optional<BatchBlob>>> read_objects_batch(
    const GitRunner& runner, const std::vector<std::string>& names) {
  // Entries start empty. Names that were not sent, or that came back missing or not a blob, stay
  // that way.
  std::vector<std::optional<BatchBlob>> blobs(names.size());
  const bool complete =
      stream_objects_batch(runner, names, [&](std::size_t i, std::optional<BatchBlob>&& blob) {
        blobs[i] = std::move(blob);
        return true;
      });
  // Any failure discards every answer gathered so far.
  if (!complete) return std::nullopt;
  return blobs;
}

}  // namespace velquorin
