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
  return name.find('\n') == std::string_view::npos && !ends_with(name, "\r") && !name.empty();
}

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
  if (!is_hex(header.oid) || header.type.empty() || size.empty()) return false;
  auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), header.size);
  return ec == std::errc() && end == size.data() + size.size();
}

}  // namespace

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
  std::vector<std::optional<BatchBlob>> blobs(names.size());
  std::vector<std::size_t> sent;
  std::string input;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (!sendable(name)) continue;
    sent.push_back(i);
    input += name;
    input += '\n';
  }
  if (sent.empty()) return blobs;

  GitOutcome outcome = run_git_raw_with_input(runner, {"cat-file", "--batch"}, input);
  auto* success = std::get_if<GitSuccess>(&outcome);
  if (success == nullptr) return std::nullopt;

  std::string& out = success->stdout_bytes;
  std::size_t pos = 0;
  for (std::size_t index : sent) {
    const std::size_t eol = out.find('\n', pos);
    if (eol == std::string::npos) return std::nullopt;
    const std::string_view line(out.data() + pos, eol - pos);
    pos = eol + 1;
    Header header;
    if (!parse_header(line, header)) {
      // "missing", "ambiguous" and the like: this path is read on its own.
      if (ends_with(line, " missing") || ends_with(line, " ambiguous")) continue;
      return std::nullopt;
    }
    if (out.size() - pos < header.size + 1 || out[pos + header.size] != '\n') return std::nullopt;
    if (header.type == "blob") {
      blobs[index] = BatchBlob{std::string(header.oid), out.substr(pos, header.size)};
    }
    pos += header.size + 1;
  }
  if (pos != out.size()) return std::nullopt;
  return blobs;
}

}  // namespace velquorin
