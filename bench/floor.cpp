// The floor a full run is measured against: one `git cat-file --batch` read of every Python
// blob of the given revisions (a blob that two revisions share is read for each), then a
// tree-sitter parse of every distinct blob on all cores.
// Usage (inside a repository): velquorin_floor REV [REV ...]
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "git/blob_batch.hpp"
#include "git/git_runner.hpp"
#include "git/repository_files.hpp"
#include "python/parsed_module.hpp"
#include "run/work_pool.hpp"

// The program's jemalloc settings (see src/main.cpp), so both measure alike.
extern "C" const char* malloc_conf;
const char* malloc_conf = "thp:always,dirty_decay_ms:-1,muzzy_decay_ms:-1";

int main(int argc, char** argv) {
  using namespace velquorin;
  const GitRunner runner{"."};
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    auto listing = list_python_files(runner, argv[i]);
    if (!listing) {
      std::fputs(format_error(listing.error()).c_str(), stderr);
      return 1;
    }
    for (const ListedFile& file : *listing)
      names.push_back(*file.oid);
  }
  auto blobs = read_objects_batch(runner, names);
  if (!blobs) {
    std::fputs("cat-file --batch failed\n", stderr);
    return 1;
  }
  std::vector<int> errors(names.size());
  std::set<std::string_view> distinct;
  {
    WorkPool pool;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!(*blobs)[i] || !distinct.insert(names[i]).second) continue;
      pool.submit([&, i] {
        auto module = parse_module(names[i], decode_utf8_lossy((*blobs)[i]->bytes));
        errors[i] = module.ok() && module->has_parse_errors ? 1 : 0;
      });
    }
    pool.wait();
  }
  int with_errors = 0;
  for (int e : errors)
    with_errors += e;
  std::printf("%zu blobs read, %zu distinct blobs parsed, %d with parse errors\n", names.size(),
              distinct.size(), with_errors);
  return 0;
}
