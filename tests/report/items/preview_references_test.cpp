// Counted call-site previews: labels, counts, order and the cut at the preview limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/items/change_fixtures.hpp"
#include "report/report_item.hpp"

namespace velquorin {
namespace {

using testing::call_hit;
using Texts = std::vector<std::string>;

TEST(PreviewReferences, CountsPerLabelAndOrdersBytewise) {
  const std::vector<ReferenceHit> hits = {
      call_hit("app/main.py", "run", 10, false),
      call_hit("app/main.py", "run", 12, false, ReferenceKind::attribute_call),
      call_hit("app/main.py", "run", 15, false),
      call_hit("app/main.py", std::nullopt, 40, false),  // module-level call
      call_hit("app/main.py", "Runner.go", 22, false),
      call_hit("app/main.py", "run_all", 30, false),
      call_hit("app/cli.py", "main", 3, false),
      call_hit("app/cli.py", "main", 4, true),                                 // other list
      call_hit("app/util.py", std::nullopt, 1, false, ReferenceKind::import),  // not a call
      call_hit("app/util.py", std::nullopt, 2, false, ReferenceKind::from_import),
  };
  EXPECT_EQ(preview_references(hits, false, DetailLevel::full, 4),
            (Texts{"app/cli.py::main (1 callsite)", "app/main.py:40 (1 callsite)",
                   "app/main.py::Runner.go (1 callsite)", "app/main.py::run (3 callsites)",
                   "app/main.py::run_all (1 callsite)"}));
  EXPECT_EQ(preview_references(hits, true, DetailLevel::normal, 4),
            Texts{"app/cli.py::main (1 callsite)"});
}

TEST(PreviewReferences, ImportsAloneGiveNoEntries) {
  const std::vector<ReferenceHit> hits = {
      call_hit("tests/test_mod.py", std::nullopt, 1, false, ReferenceKind::import),
      call_hit("tests/test_mod.py", std::nullopt, 2, true, ReferenceKind::from_import),
  };
  EXPECT_TRUE(preview_references(hits, false, DetailLevel::full, 4).empty());
  EXPECT_TRUE(preview_references(hits, true, DetailLevel::full, 4).empty());
}

TEST(PreviewReferences, CutsAtTheLimitExceptAtFull) {
  std::vector<ReferenceHit> hits;
  for (const char* caller : {"g", "a", "f", "c", "e", "b", "d"}) {
    hits.push_back(call_hit("m.py", std::string(caller), 1, false));
  }
  EXPECT_EQ(preview_references(hits, false, DetailLevel::normal, 4),
            (Texts{"m.py::a (1 callsite)", "m.py::b (1 callsite)", "m.py::c (1 callsite)",
                   "m.py::d (1 callsite)", "+3 more"}));
  EXPECT_EQ(preview_references(hits, false, DetailLevel::verbose, 4).size(), 5u);
  const Texts all = preview_references(hits, false, DetailLevel::full, 4);
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all.back(), "m.py::g (1 callsite)");

  // Exactly at the limit nothing is cut.
  hits.resize(4);
  EXPECT_EQ(preview_references(hits, false, DetailLevel::normal, 4).size(), 4u);
  // A limit of 0 leaves only the count of what was left out.
  EXPECT_EQ(preview_references(hits, false, DetailLevel::normal, 0), Texts{"+4 more"});
  EXPECT_TRUE(preview_references({}, false, DetailLevel::normal, 0).empty());
}

TEST(PreviewReferences, LabelsUseBytewiseOrderAndReadablePaths) {
  const std::vector<ReferenceHit> hits = {
      call_hit("b.py", "zeta", 1, false),
      call_hit("b.py", "Zeta", 1, false),
      call_hit("a-b.py", "f", 1, false),
      call_hit("a/b.py", "f", 1, false),  // path order would put this first; labels do not
      call_hit("bad\xff.py", std::nullopt, 7, false),
  };
  EXPECT_EQ(preview_references(hits, false, DetailLevel::full, 4),
            (Texts{"a-b.py::f (1 callsite)", "a/b.py::f (1 callsite)", "b.py::Zeta (1 callsite)",
                   "b.py::zeta (1 callsite)", "bad\xEF\xBF\xBD.py:7 (1 callsite)"}));
}

// Labels are ordered and merged as whole texts, also where one path is a prefix of another:
// "x" with caller "5" and "x:" at line 5 both read "x::5".
TEST(PreviewReferences, PathsThatArePrefixesOfOthersOrderAndMergeAsWholeLabels) {
  const std::vector<ReferenceHit> hits = {
      call_hit("x:", std::nullopt, 5, false),    call_hit("a.py", "f", 1, false),
      call_hit("a.py:1", "x", 1, false),         call_hit("x", "5", 1, false),
      call_hit("a.py", std::nullopt, 10, false),
  };
  EXPECT_EQ(preview_references(hits, false, DetailLevel::full, 4),
            (Texts{"a.py:10 (1 callsite)", "a.py:1::x (1 callsite)", "a.py::f (1 callsite)",
                   "x::5 (2 callsites)"}));
}

// Hits that share one path text and one caller text count as one label.
TEST(PreviewReferences, HitsSharingTextsCountTogether) {
  const SharedText path("pkg/calls.py");
  const SharedText caller("K" + std::string(1000, 'x') + ".m");
  std::vector<ReferenceHit> hits;
  for (std::uint64_t line = 1; line <= 3; ++line)
    hits.push_back(ReferenceHit{path, caller, line, false, ReferenceKind::call});
  hits.push_back(ReferenceHit{path, std::nullopt, 9, false, ReferenceKind::call});
  EXPECT_EQ(
      preview_references(hits, false, DetailLevel::normal, 4),
      (Texts{"pkg/calls.py:9 (1 callsite)", "pkg/calls.py::" + caller.str() + " (3 callsites)"}));
}

// The sites behind the texts: the first line of each label (for locations), its count, and the
// number of labels before the cut.
TEST(PreviewReferenceSites, FirstLineCountAndTotalBeforeTheCut) {
  const std::vector<ReferenceHit> hits = {
      call_hit("app/main.py", "run", 15, false),
      call_hit("app/main.py", "run", 12, false),
      call_hit("app/b\xff.py", std::nullopt, 40, false),
      call_hit("app/main.py", "zeta", 7, false),
  };
  const PreviewSites sites = preview_reference_sites(hits, false, DetailLevel::normal, 2);
  EXPECT_EQ(sites.total, 3u);
  ASSERT_EQ(sites.shown.size(), 2u);
  EXPECT_EQ(sites.shown[0].label, "app/b\xEF\xBF\xBD.py:40");
  EXPECT_EQ(sites.shown[0].raw_path, "app/b\xff.py");  // bytes as git stores them
  EXPECT_EQ(sites.shown[1].label, "app/main.py::run");
  EXPECT_EQ(sites.shown[1].line, 12u);
  EXPECT_EQ(sites.shown[1].count, 2u);
  EXPECT_EQ(preview_texts(sites),
            (std::vector<std::string>{"app/b\xEF\xBF\xBD.py:40 (1 callsite)",
                                      "app/main.py::run (2 callsites)", "+1 more"}));
}

}  // namespace
}  // namespace velquorin
