// docs/report.schema.json against real reports: the README's examples, the YAML and JSON
// forms of one report, and reports it must refuse. (Every end-to-end report is checked by the
// ctest test report_schema_end_to_end.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_repo.hpp"

namespace velquorin {
namespace {

using testing::CommandOutput;
using testing::run_shell;
using testing::run_velquorin;
using testing::shell_quote;
using testing::TempRepo;

// The schema, the README and the validator script are all found under this folder. Validation runs
// from it, so the test does not depend on its own working directory.
const std::filesystem::path kSource = VELQUORIN_SOURCE_DIR;

// Runs tests/docs/validate_reports.py with the schema and `args`.
CommandOutput validate(const std::string& args) {
  // The system python3 runs the script with the quoted schema path first. The caller's `args`
  // follow as given, so the caller must shell-quote any paths inside them.
  return run_shell(kSource, "/usr/bin/python3 tests/docs/validate_reports.py " +
                                shell_quote((kSource / "docs/report.schema.json").string()) + " " +
                                args);
}

// A change with every kind of item content: signatures with annotations, complexity up and a
// deleted function's counters, callers in changed and unchanged files, tests, a negative
// reference delta and a non-ASCII name.
class ReportSchemaTest : public ::testing::Test {
 protected:
  // The base commit becomes HEAD~1. Between it and head, slugify gains annotations, a parameter
  // and branches, so its complexity rises. parse is deleted, Store.load gains a parameter, and
  // app.py drops its call to parse. other.py and the test file stay unchanged callers, and
  // extra.py adds a non-ASCII name. Together these let HEAD~1..HEAD produce every kind of item
  // content.
  void SetUp() override {
    repo.write("pkg/util.py",
               "def slugify(text, sep=\"-\"):\n    return text\n\n\n"
               "def parse(value):\n    if value:\n        return 1\n    elif value is None:\n"
               "        return 2\n    return 3\n\n\n"
               "class Store:\n    def load(self, path):\n        return path\n");
    repo.write("pkg/app.py",
               "from pkg.util import slugify, parse, Store\n\n\n"
               "def main():\n    slugify('a')\n    parse(1)\n    return Store().load('x')\n");
    repo.write("pkg/other.py",
               "from pkg.util import slugify\n\n\ndef other():\n    return slugify('b')\n");
    repo.write("tests/test_util.py",
               "from pkg.util import slugify\n\n\ndef test_slugify():\n"
               "    assert slugify('a')\n");
    repo.commit("base");
    repo.write("pkg/util.py",
               "def slugify(text: str, sep: str = \"-\", lower=True) -> str:\n"
               "    if lower and text:\n        text = text.lower()\n"
               "    for c in sep:\n        if c in text:\n            text = text.replace(c, sep)\n"
               "    return text\n\n\n"
               "class Store:\n    def load(self, path, strict=False):\n        return path\n");
    repo.write("pkg/app.py",
               "from pkg.util import slugify, Store\n\n\n"
               "def main():\n    slugify('a')\n    return Store().load('x')\n");
    // This non-ASCII function name makes the report carry UTF-8 text in both the YAML and the JSON
    // form.
    repo.write("pkg/extra.py", "def grüß(x):\n    return x and x or None\n");
    repo.commit("head");
  }

  // Writes the report of `args` into the folder under `name`; returns its path.
  std::string report_file(const std::vector<std::string>& args, const std::string& name) {
    // EXPECT rather than ASSERT keeps going after a failed run. Whatever was printed is still
    // written and its path returned, so the later validation fails as well and shows the bad
    // output.
    const CommandOutput run = run_velquorin(repo.dir(), args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Reports go into the temporary repository's working tree and are never committed. A second
    // call with the same name overwrites the file.
    repo.write("reports/" + name, run.out);
    return (repo.dir() / "reports" / name).string();
  }

  TempRepo repo;
};

// Every example report in the README must pass the schema. The script is given the README path
// through --readme.
TEST(ReportSchemaReadmeTest, ReadmeExamplesSatisfyTheSchema) {
  const CommandOutput run = validate("--readme " + shell_quote((kSource / "README.md").string()));
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(ReportSchemaTest, YamlAndJsonFormsLoadToTheSameValidData) {
  // Each option set changes the report's shape. The default is used as is; --limit 1 leaves items
  // out; --verbose and --detail full add content. Every shape is checked in both formats.
  const std::vector<std::vector<std::string>> option_sets{
      {}, {"--limit", "1"}, {"--verbose"}, {"--detail", "full"}};
  for (const auto& options : option_sets) {
    std::vector<std::string> yaml_args{"HEAD~1..HEAD"};
    yaml_args.insert(yaml_args.end(), options.begin(), options.end());
    std::vector<std::string> json_args = yaml_args;
    json_args.push_back("--json");
    const std::string yaml = report_file(yaml_args, "report.yaml");
    const std::string json = report_file(json_args, "report.json");
    // Both file names are reused on every pass, so each validation sees only the reports of the
    // current option set.
    const CommandOutput run = validate("--same " + shell_quote(yaml) + " " + shell_quote(json) +
                                       " " + shell_quote(yaml) + " " + shell_quote(json));
    // Printing the option set tells which of the four runs failed.
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(options) << "\n" << run.err;
  }
}

// Each case breaks a valid report in one way that velquorin never prints; the schema must
// refuse every one of them.
constexpr const char* kMutations = R"py(
import copy, json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
validator = jsonschema.Draft202012Validator(schema)
reports = {name: json.load(open(path)) for name, path in zip(("normal", "full"), sys.argv[2:4])}
normal, full = reports["normal"], reports["full"]
assert validator.is_valid(normal) and validator.is_valid(full)
assert "omitted" in normal and "facts" in full["inspect"][0]

def item(r):
    return r["inspect"][0]

cases = [
    ("unknown top-level key", normal, lambda r: r.update(extra=1)),
    ("schema_version 2", normal, lambda r: r.update(schema_version=2)),
    ("schema_version as text", normal, lambda r: r.update(schema_version="1")),
    ("unknown detail", normal, lambda r: r.update(detail="debug")),
    ("scope key missing", normal, lambda r: r["scope"].pop("changed_files")),
    ("negative count", normal, lambda r: r["scope"].update(changed_files=-1)),
    ("null note", normal, lambda r: r.update(note=None)),
    ("other note text", normal, lambda r: r.update(note="nothing")),
    ("empty inspect", normal, lambda r: r.update(inspect=[])),
    ("unknown change text", normal, lambda r: item(r)["changes"].append("renamed")),
    ("empty changes", normal, lambda r: item(r).update(changes=[])),
    ("unknown item key", normal, lambda r: item(r).update(owner="x")),
    ("facts at detail normal", normal, lambda r: item(r).update(facts=copy.deepcopy(item(full)["facts"]))),
    ("free hint", normal, lambda r: r["omitted"].update(hint="see the docs")),
    ("omitted without counts", normal, lambda r: [r["omitted"].pop(k, None) for k in ("high_signal", "low_signal")]),
    ("zero high_signal written", normal, lambda r: r["omitted"].update(high_signal=0)),
    ("preview without count", normal, lambda r: item(r).update(unchanged_callers=["pkg/app.py::main"])),
    ("omitted at detail full", full, lambda r: r.update(omitted=copy.deepcopy(normal["omitted"]))),
    ("facts missing at detail full", full, lambda r: item(r).pop("facts")),
    ("unknown signal", full, lambda r: item(r)["facts"]["signals"].append("risky")),
    ("unknown change kind", full, lambda r: item(r)["facts"].update(change_kinds=["moved"])),
    ("delta missing", full, lambda r: item(r)["facts"]["references"].pop("delta")),
    ("unknown complexity status", full, lambda r: item(r)["complexity"].update(status="same")),
    ("line count metric", full, lambda r: item(r)["complexity"]["metrics"][0].update(name="lines")),
    ("moved metric without before", full, lambda r: item(r)["complexity"]["metrics"][0].pop("before")),
    ("tests text beside test previews", full, lambda r: item(r).update(tests="no direct test references found", unchanged_tests=["tests/t.py::t (1 callsite)"])),
]
accepted = []
for name, report, mutate in cases:
    broken = copy.deepcopy(report)
    mutate(broken)
    if validator.is_valid(broken):
        accepted.append(name)
print("\n".join(accepted))
sys.exit(1 if accepted else 0)
)py";

// --limit 1 makes the normal report carry an "omitted" block, and --detail full gives its items
// "facts". The script asserts both, and that both reports are valid, before it breaks any copy.
// Each mutation therefore tests a single departure from a known-good report.
TEST_F(ReportSchemaTest, RefusesReportsVelquorinNeverPrints) {
  const std::string normal = report_file({"HEAD~1..HEAD", "--json", "--limit", "1"}, "n.json");
  const std::string full = report_file({"HEAD~1..HEAD", "--json", "--detail", "full"}, "f.json");
  // With python3 -c the script text is the program, so sys.argv[1] is the schema and sys.argv[2]
  // and sys.argv[3] are the normal and full reports. The script prints the name of every mutation
  // the schema accepted and exits with 1 if there was any.
  const CommandOutput run =
      run_shell(repo.dir(), "/usr/bin/python3 -c " + shell_quote(kMutations) + " " +
                                shell_quote((kSource / "docs/report.schema.json").string()) + " " +
                                shell_quote(normal) + " " + shell_quote(full));
  // On failure the message lists the accepted mutations from stdout, followed by any Python error.
  EXPECT_EQ(run.status, 0) << "accepted:\n" << run.out << run.err;
}

}  // namespace
}  // namespace velquorin
