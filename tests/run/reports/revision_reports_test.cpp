// Whole reports across the two revision shapes that need more than a commit pair: the working
// tree with untracked files, and renamed files with edits and callers.
#include <gtest/gtest.h>

#include "run/reports/report_expect.hpp"
#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::expect_report;
using testing::TempRepo;

TEST(RevisionReports, WorkingTreeCountsUntrackedFiles) {
  TempRepo repo;
  repo.write(".gitignore", "ignored.py\n");
  repo.write("pkg/app.py", "def build():\n    return 1\n");
  repo.write("pkg/gone.py", "def old():\n    return 0\n");
  repo.commit("base");
  // Nothing below is committed: one edit, one file removed from disk only, three untracked
  // files and an ignored one.
  repo.write("pkg/app.py", "def build():\n    return 3\n");
  // It is removed without git rm, yet it still reaches the report as the deleted public function
  // pkg/gone.py::old.
  repo.remove("pkg/gone.py");
  repo.write("pkg/extra.py", "def helper():\n    return 2\n");
  // This file sits under tests/, so it is the one changed test file. Its test_helper is listed
  // under changed_tests for helper and is not among the three changed symbols.
  repo.write("tests/test_extra.py", R"py(from pkg.extra import helper


def test_helper():
    assert helper() == 2
)py");
  // A non-Python file still counts toward changed_files but adds no symbol.
  repo.write("notes.txt", "todo\n");
  // It matches the committed .gitignore, so it is not counted among the changed files and is not
  // reported as an added function.
  repo.write("ignored.py", "def hidden():\n    return 0\n");

  // Items come as the deletion, then the addition, then the implementation change. No test refers
  // to build, so it gets the tests note instead of a test list.
  expect_report(repo, {"main"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 5
  changed_symbols: 3
  changed_test_files: 1
inspect:
- symbol: pkg/gone.py::old
  changes:
  - deleted public function
  complexity:
    status: deleted
- symbol: pkg/extra.py::helper
  changes:
  - added public function
  complexity:
    status: new
  changed_tests:
  - tests/test_extra.py::test_helper (1 callsite)
- symbol: pkg/app.py::build
  changes:
  - implementation
  tests: no direct test references found

)yaml");

  // The explicit main..:worktree range must give the same items as the bare main above, and
  // --verbose adds a facts block to each. helper's test_references_after of 2 matches the import
  // and the one call in tests/test_extra.py, while its references stay 0 because no non-test file
  // uses it.
  expect_report(repo, {"main..:worktree", "--json", "--verbose"}, R"json({
  "schema_version": 1,
  "detail": "verbose",
  "scope": {
    "changed_files": 5,
    "changed_symbols": 3,
    "changed_test_files": 1
  },
  "inspect": [
    {
      "symbol": "pkg/gone.py::old",
      "changes": [
        "deleted public function"
      ],
      "complexity": {
        "status": "deleted"
      },
      "facts": {
        "change_kinds": [
          "deleted"
        ],
        "signals": [
          "public symbol deleted"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    },
    {
      "symbol": "pkg/extra.py::helper",
      "changes": [
        "added public function"
      ],
      "complexity": {
        "status": "new"
      },
      "changed_tests": [
        "tests/test_extra.py::test_helper (1 callsite)"
      ],
      "facts": {
        "change_kinds": [
          "added"
        ],
        "signals": [
          "public symbol added"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 2
      }
    },
    {
      "symbol": "pkg/app.py::build",
      "changes": [
        "implementation"
      ],
      "tests": "no direct test references found",
      "facts": {
        "change_kinds": [
          "body changed"
        ],
        "signals": [
          "implementation changed without test movement"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    }
  ]
}
)json");
}

// pkg/old.py becomes pkg/new.py (its docstring keeps git's rename detection) with a new parameter
// for fetch and two new branches in _clean; its only caller file pkg/use.py becomes pkg/client.py,
// importing the new module name.
class RenameReports : public ::testing::Test {
 protected:
  // Builds two commits: base, tagged so the tests can name it, and rename, which moves both files
  // with git mv and then rewrites their contents.
  void SetUp() override {
    repo.write("pkg/old.py", R"py("""Fetching helpers for the client module.

Each function takes one value and returns it fetched or cleaned.
"""


def fetch(url):
    return url


def _clean(s):
    return s.strip()


def keep(a):
    return a


def other(b):
    return b
)py");
    repo.write("pkg/use.py", R"py(from pkg.old import fetch


def go():
    return fetch("a")


def go_twice():
    fetch("b")
    return fetch("c")
)py");
    repo.commit("base");
    repo.git("tag base");
    // git mv records each move in the index before the new paths are rewritten below.
    repo.git("mv pkg/old.py pkg/new.py");
    repo.git("mv pkg/use.py pkg/client.py");
    // Against pkg/old.py, only fetch's parameter list and _clean's body differ. keep and other are
    // the same text, which makes them path-only changes.
    repo.write("pkg/new.py", R"py("""Fetching helpers for the client module.

Each function takes one value and returns it fetched or cleaned.
"""


def fetch(url, timeout=5):
    return url


def _clean(s):
    if s:
        return s.strip()
    if s is None:
        return ""
    return s


def keep(a):
    return a


def other(b):
    return b
)py");
    // Apart from the import line the caller file is unchanged, so go and go_twice differ from base
    // only by their path.
    repo.write("pkg/client.py", R"py(from pkg.new import fetch


def go():
    return fetch("a")


def go_twice():
    fetch("b")
    return fetch("c")
)py");
    repo.commit("rename");
  }
  TempRepo repo;
};

TEST_F(RenameReports, FixtureIsSeenAsTwoRenames) {
  // --find-renames makes git list each move as one R line instead of a delete and an add. The
  // checks look at the first status letter and match each old and new path pair with its tab
  // separators and line end.
  const std::string listing = repo.git("diff --name-status --find-renames base..HEAD");
  EXPECT_EQ(listing.substr(0, 1), "R") << listing;
  EXPECT_NE(listing.find("\tpkg/old.py\tpkg/new.py\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\tpkg/use.py\tpkg/client.py\n"), std::string::npos) << listing;
}

// All six functions count as changed symbols because their file path changed, but at normal detail
// only _clean and fetch are shown, and the four path-only ones are counted as low_signal under
// omitted. _clean's branches go from 0 to 2 for its two new if statements, and go_twice has 2
// callsites for fetch("b") and fetch("c").
TEST_F(RenameReports, EditsInRenamedFilesAreMatchedAcrossTheRename) {
  // The callers sit in a renamed (so changed) file: no "signature changed with unchanged
  // callers", and the previews are changed callers.
  expect_report(repo, {"base..HEAD"}, R"yaml(schema_version: 1
detail: normal
scope:
  changed_files: 2
  changed_symbols: 6
  changed_test_files: 0
inspect:
- symbol: pkg/new.py::_clean
  changes:
  - implementation
  complexity:
    status: increased
    metrics:
    - name: branches
      before: 0
      after: 2
  tests: no direct test references found
- symbol: pkg/new.py::fetch
  changes:
  - public signature
  signature:
    before: fetch(url)
    after: fetch(url, timeout=5)
  changed_callers:
  - pkg/client.py::go (1 callsite)
  - pkg/client.py::go_twice (2 callsites)
omitted:
  symbol_changes: 4
  low_signal: 4
  hint: use --format json --detail full for full details

)yaml");
}

// Full detail lists all six symbols, each with path changed among its change kinds. fetch's 4
// references after are the import line and the three calls in pkg/client.py, one in go and two in
// go_twice. In this expectation the path-only items follow, ordered by file path and then by name.
TEST_F(RenameReports, FullDetailListsThePathOnlyChanges) {
  // Base imports of the old module name do not reach the head symbol: fetch goes from 0 to 4
  // references.
  expect_report(repo, {"base..HEAD", "--detail", "full", "--json"}, R"json({
  "schema_version": 1,
  "detail": "full",
  "scope": {
    "changed_files": 2,
    "changed_symbols": 6,
    "changed_test_files": 0
  },
  "inspect": [
    {
      "symbol": "pkg/new.py::_clean",
      "changes": [
        "implementation"
      ],
      "complexity": {
        "status": "increased",
        "metrics": [
          {
            "name": "branches",
            "before": 0,
            "after": 2
          }
        ]
      },
      "tests": "no direct test references found",
      "facts": {
        "change_kinds": [
          "path changed",
          "body changed"
        ],
        "signals": [
          "complexity increased",
          "implementation changed without test movement"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    },
    {
      "symbol": "pkg/new.py::fetch",
      "changes": [
        "public signature"
      ],
      "signature": {
        "before": "fetch(url)",
        "after": "fetch(url, timeout=5)"
      },
      "changed_callers": [
        "pkg/client.py::go (1 callsite)",
        "pkg/client.py::go_twice (2 callsites)"
      ],
      "facts": {
        "change_kinds": [
          "path changed",
          "signature changed"
        ],
        "signals": [
          "public signature changed"
        ],
        "references": {
          "before": 0,
          "after": 4,
          "delta": 4
        },
        "test_references_after": 0
      }
    },
    {
      "symbol": "pkg/client.py::go",
      "changes": [
        "path changed only"
      ],
      "facts": {
        "change_kinds": [
          "path changed"
        ],
        "signals": [
          "path changed only"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    },
    {
      "symbol": "pkg/client.py::go_twice",
      "changes": [
        "path changed only"
      ],
      "facts": {
        "change_kinds": [
          "path changed"
        ],
        "signals": [
          "path changed only"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    },
    {
      "symbol": "pkg/new.py::keep",
      "changes": [
        "path changed only"
      ],
      "facts": {
        "change_kinds": [
          "path changed"
        ],
        "signals": [
          "path changed only"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    },
    {
      "symbol": "pkg/new.py::other",
      "changes": [
        "path changed only"
      ],
      "facts": {
        "change_kinds": [
          "path changed"
        ],
        "signals": [
          "path changed only"
        ],
        "references": {
          "before": 0,
          "after": 0,
          "delta": 0
        },
        "test_references_after": 0
      }
    }
  ]
}
)json");
}

}  // namespace
}  // namespace velquorin
