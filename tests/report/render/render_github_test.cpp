// Workflow-command rendering: one annotation per item, and escaping that keeps hostile paths
// and names inside their command.
#include <gtest/gtest.h>

#include <string>

#include "report/render.hpp"
#include "report/render/report_samples.hpp"

namespace velquorin {
namespace {

// Each inspect item becomes one workflow command, and the commands are joined by "\n" with none at
// the end. The colon in the title is percent-encoded, and the message is the symbol, its change
// texts and the strongest signal. A report with no items renders as an empty string.
TEST(RenderGithub, OneCommandPerItemBySeverity) {
  EXPECT_EQ(render_github(samples::located_report()),
            "::warning file=pkg/service.py,line=10,endLine=24,title=velquorin%3A signature "
            "changed with unchanged callers::pkg/service.py::Service.handle: public signature, "
            "type annotations, implementation; strongest signal: signature changed with "
            "unchanged callers.\n"
            "::warning file=pkg/util.py,line=3,endLine=4,title=velquorin%3A public symbol "
            "deleted::pkg/util.py::helper: added public function; strongest signal: public "
            "symbol deleted (lines of the base revision).");
  EXPECT_EQ(render_github(samples::smallest_report()), "");
}

// A `complexity_increased` signal gives a `::notice` instead of a `::warning`. `rfind(prefix, 0)
// == 0` checks that the output starts with the prefix.
TEST(RenderGithub, NoteLevelSignalsAreNotices) {
  AnalysisReport report = samples::located_report();
  report.inspect.resize(1);
  report.inspect[0].origin.signals = {ReviewSignal::complexity_increased};
  EXPECT_EQ(render_github(report).rfind("::notice file=pkg/service.py,line=10,endLine=24,"
                                        "title=velquorin%3A complexity increased::",
                                        0),
            0u);
}

// Property values escape `%`, CR, LF, `:` and `,`, while the message escapes only `%`, CR and LF.
// `%` must be escaped too, so that a literal "g%0A" comes out as "g%250A" and is never read as a
// line break.
TEST(RenderGithub, HostilePathsAndNamesStayInsideTheirCommand) {
  struct Case {
    std::string path;
    std::string name;
    std::string file_property;
    std::string message_start;
  };
  const Case cases[] = {
      {"a%b.py", "f", "a%25b.py", "a%25b.py::f"},
      {"x\n::error file=y::pwned.py", "f", "x%0A%3A%3Aerror file=y%3A%3Apwned.py",
       "x%0A::error file=y::pwned.py::f"},
      {"a,line=1,title=t:x.py", "f", "a%2Cline=1%2Ctitle=t%3Ax.py", "a,line=1,title=t:x.py::f"},
      {"cr\r.py", "g%0A", "cr%0D.py", "cr%0D.py::g%250A"},
      {"p.py", "C\n::add-mask::x", "p.py", "p.py::C%0A::add-mask::x"},
  };
  for (const Case& c : cases) {
    AnalysisReport report = samples::located_report();
    report.inspect.resize(1);
    ReportItem& item = report.inspect[0];
    item.symbol = c.path + "::" + c.name;
    item.origin.path = item.origin.raw_path = c.path;
    const std::string out = render_github(report);
    // A raw line break would start a second command, so none may appear in the output.
    EXPECT_EQ(out.find('\n'), std::string::npos) << out;
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;
    EXPECT_EQ(out.rfind("::warning file=" + c.file_property + ",line=10,endLine=24,title=", 0), 0u)
        << out;
    EXPECT_NE(out.find("unchanged callers::" + c.message_start + ": public signature"),
              std::string::npos)
        << out;
  }
}

}  // namespace
}  // namespace velquorin
