// Whole reports focused on item texts: compact and quoted signatures, signature changes with
// and without "implementation", class references reaching methods, a negative reference
// delta, single-side metrics of added and deleted symbols, and a non-ASCII path.
#include <gtest/gtest.h>

#include "run/reports/report_expect.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::expect_report;
using testing::TempRepo;

// Loader.load becomes async with annotations (its base header spans three lines); Loader.save
// gains a parameter and a new body; pkg/app.py drops a module-level Loader() call.
class SignatureReports : public ::testing::Test {
 protected:
  // Both files change, hence changed_files: 2, but only save and load are changed symbols; reload
  // keeps its body and signature, and start's text is the same in both commits.
  void SetUp() override {
    // load's header spans three lines and ends with a trailing comma; the report compacts it to
    // load(self, path, strict=False). reload's self.load call is the only caller inside loader.py.
    repo.write("pkg/loader.py", R"py(class Loader:
    def load(self, path,
             strict=False,
             ):
        return path

    def save(self, data):
        return data

    def reload(self):
        return self.load(self.path)
)py");
    // app.py names Loader three times: in the import, in DEFAULT = Loader() and in start. Class
    // references count toward each method, so save starts at 3 references, and load, which also
    // has reload's call, starts at 4.
    repo.write("pkg/app.py", R"py(from pkg.loader import Loader

DEFAULT = Loader()


def start():
    return Loader()
)py");
    repo.commit("base");
    repo.git("tag base");
    // load turns async and gains annotations and a return type but keeps its body; save gains fmt
    // and now returns it, a body change and a signature change at once.
    repo.write("pkg/loader.py", R"py(class Loader:
    async def load(self, path, strict: bool = False) -> Config:
        return path

    def save(self, data, fmt):
        return fmt

    def reload(self):
        return self.load(self.path)
)py");
    // Dropping DEFAULT = Loader() removes one class reference, which is the delta of -1 for both
    // save and load.
    repo.write("pkg/app.py", R"py(from pkg.loader import Loader


def start():
    return Loader()
)py");
    repo.commit("head");
  }
  TempRepo repo;
};

// When the signature changes, changes lists public signature and leaves out implementation, even
// though save's change_kinds records body changed. Only save, whose body moved, gets the tests
// line. load's after-signature is quoted in the YAML because it contains a colon followed by a
// space.
TEST_F(SignatureReports, CompactAndQuotedSignatures) {
  expect_report(repo, {"base..HEAD", "--verbose"}, R"yaml(schema_version: 1
detail: verbose
scope:
  changed_files: 2
  changed_symbols: 2
  changed_test_files: 0
inspect:
- symbol: pkg/loader.py::Loader.save
  changes:
  - public signature
  signature:
    before: save(self, data)
    after: save(self, data, fmt)
  tests: no direct test references found
  changed_callers:
  - pkg/app.py::start (1 callsite)
  facts:
    change_kinds:
    - body changed
    - signature changed
    signals:
    - public signature changed
    - implementation changed without test movement
    references:
      before: 3
      after: 2
      delta: -1
    test_references_after: 0
- symbol: pkg/loader.py::Loader.load
  changes:
  - public signature
  - type annotations
  signature:
    before: load(self, path, strict=False)
    after: 'async load(self, path, strict: bool = False) -> Config'
  changed_callers:
  - pkg/app.py::start (1 callsite)
  - pkg/loader.py::Loader.reload (1 callsite)
  facts:
    change_kinds:
    - signature changed
    signals:
    - public signature changed
    - type annotations changed
    references:
      before: 4
      after: 3
      delta: -1
    test_references_after: 0

)yaml");

  // At default detail the JSON drops the facts, and since nothing is cut here, no omitted section
  // follows the two items.
  expect_report(repo, {"base..HEAD", "--json"}, R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 2,
    "changed_symbols": 2,
    "changed_test_files": 0
  },
  "inspect": [
    {
      "symbol": "pkg/loader.py::Loader.save",
      "changes": [
        "public signature"
      ],
      "signature": {
        "before": "save(self, data)",
        "after": "save(self, data, fmt)"
      },
      "tests": "no direct test references found",
      "changed_callers": [
        "pkg/app.py::start (1 callsite)"
      ]
    },
    {
      "symbol": "pkg/loader.py::Loader.load",
      "changes": [
        "public signature",
        "type annotations"
      ],
      "signature": {
        "before": "load(self, path, strict=False)",
        "after": "async load(self, path, strict: bool = False) -> Config"
      },
      "changed_callers": [
        "pkg/app.py::start (1 callsite)",
        "pkg/loader.py::Loader.reload (1 callsite)"
      ]
    }
  ]
}
)json");
}

TEST(SingleSideReports, AddedAndDeletedSymbolsUnderANonAsciiPath) {
  TempRepo repo;
  // With this setting git prints the non-ASCII path as plain UTF-8 instead of quoting it with
  // octal escapes, so the path can match the expected name.
  repo.git("config core.quotepath false");
  // area has two sequential if statements, giving branches 2 and nesting 1; it has no loop, and no
  // loops metric is listed for it.
  repo.write("pkg/größe.py", R"py(def area(w, h):
    if w < 0:
        return 0
    if h < 0:
        return 0
    return w * h
)py");
  repo.commit("base");
  repo.git("tag base");
  // volume's for loop holding one if statement gives loops 1, branches 1 and nesting 2.
  repo.write("pkg/größe.py", R"py(def volume(w, h, d):
    for x in (w, h, d):
        if x < 0:
            return 0
    return w * h * d
)py");
  repo.commit("head");

  // Deleted symbols give their values under "after" too; counters of 1 are listed.
  expect_report(repo, {"base..HEAD"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 1
  changed_symbols: 2
  changed_test_files: 0
inspect:
- symbol: pkg/größe.py::area
  changes:
  - deleted public function
  complexity:
    status: deleted
    metrics:
    - name: branches
      after: 2
    - name: nesting
      after: 1
- symbol: pkg/größe.py::volume
  changes:
  - added public function
  complexity:
    status: new
    metrics:
    - name: branches
      after: 1
    - name: loops
      after: 1
    - name: nesting
      after: 2

)yaml");

  // Both symbols are public, so they stay shown at default detail, and the JSON carries the same
  // single-side metrics.
  expect_report(repo, {"base..HEAD", "--json"}, R"json({
  "schema_version": 1,
  "detail": "normal",
  "scope": {
    "changed_files": 1,
    "changed_symbols": 2,
    "changed_test_files": 0
  },
  "inspect": [
    {
      "symbol": "pkg/größe.py::area",
      "changes": [
        "deleted public function"
      ],
      "complexity": {
        "status": "deleted",
        "metrics": [
          {
            "name": "branches",
            "after": 2
          },
          {
            "name": "nesting",
            "after": 1
          }
        ]
      }
    },
    {
      "symbol": "pkg/größe.py::volume",
      "changes": [
        "added public function"
      ],
      "complexity": {
        "status": "new",
        "metrics": [
          {
            "name": "branches",
            "after": 1
          },
          {
            "name": "loops",
            "after": 1
          },
          {
            "name": "nesting",
            "after": 2
          }
        ]
      }
    }
  ]
}
)json");
}

// Several ways in which a call reaches or misses a symbol, checked at verbose detail so the
// reference counts show.
TEST(CallerReports, RecursionCommonNamesAndImportOnlyTests) {
  TempRepo repo;
  repo.write("pkg/svc.py", R"py(class Service:
    def stop(self):
        return self.stop()


def run():
    return 1


def walk(n):
    return walk(n - 1)
)py");
  // Neither run nor walk is imported here; walk still lists go as an unchanged caller with one
  // callsite, while run keeps 0 references.
  repo.write("pkg/other.py", "def go():\n    run()\n    walk(3)\n");
  // The test file only imports walk, which gives walk test_references_after: 1, yet walk gets no
  // unchanged_tests entry and keeps the no-direct-test line.
  repo.write("tests/test_svc.py", "from pkg.svc import walk\n");
  repo.commit("base");
  repo.git("tag base");
  // Every body in svc.py changes and no signature does, so all three symbols show implementation
  // only.
  repo.write("pkg/svc.py", R"py(class Service:
    def stop(self):
        return self.stop() or 1


def run():
    return 2


def walk(n):
    return walk(n - 2)
)py");
  // A data file under tests/ is a changed test file but names no subject.
  repo.write("tests/data.json", "{}\n");
  // changed_files counts svc.py and tests/data.json; changed_symbols stays 3 because the data file
  // holds no symbol.
  repo.commit("head");

  // A method calling itself has no caller of its own class and is no hit; run is a common name
  // that unresolved calls never reach; a recursive call is labelled by its line; an import-only
  // test reference is counted but not previewed.
  expect_report(repo, {"base..HEAD", "--verbose"}, R"yaml(schema_version: 1
detail: verbose
scope:
  changed_files: 2
  changed_symbols: 3
  changed_test_files: 1
inspect:
- symbol: pkg/svc.py::Service.stop
  changes:
  - implementation
  tests: no direct test references found
  facts:
    change_kinds:
    - body changed
    signals:
    - implementation changed without test movement
    references:
      before: 0
      after: 0
      delta: 0
    test_references_after: 0
- symbol: pkg/svc.py::run
  changes:
  - implementation
  tests: no direct test references found
  facts:
    change_kinds:
    - body changed
    signals:
    - implementation changed without test movement
    references:
      before: 0
      after: 0
      delta: 0
    test_references_after: 0
- symbol: pkg/svc.py::walk
  changes:
  - implementation
  tests: no direct test references found
  unchanged_callers:
  - pkg/other.py::go (1 callsite)
  changed_callers:
  - pkg/svc.py:11 (1 callsite)
  facts:
    change_kinds:
    - body changed
    signals:
    - implementation changed without test movement
    references:
      before: 2
      after: 2
      delta: 0
    test_references_after: 1

)yaml");
}

// Adding, removing or changing a property's setter or deleter changes the property's body, never
// the signature its callers see.
TEST(PropertyReports, AccessorsAreBodyChanges) {
  const std::string getter =
      "class App:\n    @property\n    def limit(self) -> int:\n        return self._n\n";
  const std::string setter =
      "\n    @limit.setter\n    def limit(self, value) -> None:\n"
      "        self._n = value\n";
  // The four cases add a setter, add a deleter, add a parameter to an existing setter, and remove
  // the setter.
  const std::pair<std::string, std::string> cases[] = {
      {getter, getter + setter},
      {getter, getter + "\n    @limit.deleter\n    def limit(self):\n        del self._n\n"},
      {getter + setter, getter +
                            "\n    @limit.setter\n    def limit(self, value, check=True) -> None:\n"
                            "        self._n = value\n"},
      {getter + setter, getter},
  };
  for (const auto& [base, head] : cases) {
    // Each case gets its own repository; with no tag, the range is the head commit against its
    // parent.
    TempRepo repo;
    repo.write("pkg/app.py", base);
    repo.commit("base");
    repo.write("pkg/app.py", head);
    repo.commit("head");
    const auto out = testing::run_velquorin(repo.dir(), {"HEAD~1..HEAD", "--detail", "full"});
    ASSERT_EQ(out.status, 0) << out.err;
    // implementation must be the first and only change listed right under App.limit.
    EXPECT_NE(out.out.find("- symbol: pkg/app.py::App.limit\n  changes:\n  - implementation\n"),
              std::string::npos)
        << head << out.out;
    // Even the full-detail facts must not mention a signature, so no signature change kind may
    // appear either.
    EXPECT_EQ(out.out.find("signature"), std::string::npos) << head << out.out;
  }
}

}  // namespace
}  // namespace velquorin
