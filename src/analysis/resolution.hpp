// How references are matched to the changed symbols.
#pragma once

namespace velquorin {

enum class Resolution {
  // By name and by the import that bound the name in the referencing file.
  names,
  // Through the project: modules under source roots, re-exports, classes and their bases, and
  // what a file shows about the class of a receiver (constructions, annotations, fixtures).
  project,
};

// Which tests a changed symbol lists.
enum class TestReach {
  // The tests that reference it themselves.
  direct,
  // Also the tests from which a chain of calls, fixtures and set-up methods in the head
  // revision leads to it; works on project resolution.
  transitive,
};

}  // namespace velquorin
