// The [tool.velquorin] settings table: what each key sets, what the command line keeps, every
// kind of bad file with its message, and which file a run reads.
#include "cli/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/command_line.hpp"

namespace velquorin {
namespace {

// Every option a settings key can set, as one comparable text.
std::string describe(const RunOptions& o) {
  // Builds one line from every option a settings key can set, so one string comparison checks them
  // all. A "!" after base marks base_explicit, and limit shows "all" instead of a count when
  // limit.all is set.
  std::string out = "base=" + o.base + (o.base_explicit ? "!" : "") +
                    " format=" + (o.format == OutputFormat::json ? "json" : "yaml") +
                    " detail=" + detail_level_name(o.detail) +
                    " limit=" + (o.limit.all ? "all" : std::to_string(o.limit.count)) +
                    " preview=" + std::to_string(o.caller_preview_limit) +
                    " allow=" + (o.allow_parse_errors ? "yes" : "no") + " roots=";
  // Each root and pattern is bracketed, so an empty entry, such as the one "." becomes, still
  // shows as "[]".
  for (const std::string& root : o.source_roots)
    out += "[" + root + "]";
  out += " exclude=";
  for (const std::string& pattern : o.exclude)
    out += "[" + pattern + "]";
  return out;
}

// Parses args as a full command line, with a program name in front as in argv. If parsing gives
// anything but RunOptions, the EXPECT records a failure and std::get then throws
// std::bad_variant_access.
RunOptions command_line(std::vector<std::string> args) {
  args.insert(args.begin(), "velquorin");
  auto parsed = parse_command_line(args);
  EXPECT_TRUE(std::holds_alternative<RunOptions>(parsed));
  return std::get<RunOptions>(parsed);
}

// The options after applying `toml` to the command line `args`; the error message on failure.
std::string applied(const std::string& toml, const std::vector<std::string>& args = {}) {
  // The command line is parsed first and the file applied over it, so options given as flags are
  // already in place to be kept. "pyproject.toml" only names the file in messages, which is why
  // every expected error begins with it.
  RunOptions options = command_line(args);
  Status status = apply_settings(options, toml, "pyproject.toml");
  // A failure comes back as its message with an "error: " prefix, so one string comparison covers
  // both outcomes.
  if (!status) return "error: " + status.error().message;
  return describe(options);
}

// Built from default-constructed options; a result equal to it shows that neither the command line
// nor the file changed anything.
const std::string kDefaults = describe(RunOptions{});

// Sets every key except resolution and test-reach, under a [project] table that must be left
// alone. The entries "./lib/" and "." check how source roots are normalized.
constexpr const char* kEveryKey = R"toml(
[project]
name = "demo"

[tool.velquorin]
base = "origin/main"
format = "json"
detail = "full"
limit = 12
caller-preview-limit = 2
allow-parse-errors = true
source-roots = ["src", "./lib/", "."]
exclude = ["tests/fixtures/", "*.gen.py"]
)toml";

TEST(Settings, EveryKeySetsItsOption) {
  // Base gets the "!" mark because a value from the file counts as explicit. Source roots come
  // back as "lib" for "./lib/" and as an empty root for ".".
  EXPECT_EQ(applied(kEveryKey),
            "base=origin/main! format=json detail=full limit=12 preview=2 allow=yes "
            "roots=[src][lib][] exclude=[tests/fixtures/][*.gen.py]");
  // "ALL" in capitals is taken as all, and every other option keeps its default.
  EXPECT_EQ(applied("[tool.velquorin]\nlimit = \"ALL\"\n"),
            "base=main format=yaml detail=normal limit=all preview=4 allow=no roots= exclude=");
}

// Without the table (no file content, other tools' tables, an empty table) nothing changes.
TEST(Settings, NoTableChangesNothing) {
  // The last text is a dotted key that makes a tool table without a velquorin entry.
  for (const char* toml : {"", "[project]\nname = \"x\"\n", "[tool.black]\nline-length = 99\n",
                           "[tool.velquorin]\n", "tool.other = 1\n"}) {
    EXPECT_EQ(applied(toml), kDefaults) << toml;
  }
}

// The command line wins over the file, the file over the built-in defaults.
TEST(Settings, CommandLineWins) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // Each case overrides some options by flag and expects every other option to still come from
  // kEveryKey. The positional range "v1..v2" sets base to its left side, v1, and --json and
  // --verbose replace the file's format and detail.
  const Case cases[] = {
      {{"--base", "dev"},
       "base=dev! format=json detail=full limit=12 preview=2 allow=yes roots=[src][lib][] "
       "exclude=[tests/fixtures/][*.gen.py]"},
      {{"v1..v2"},
       "base=v1! format=json detail=full limit=12 preview=2 allow=yes roots=[src][lib][] "
       "exclude=[tests/fixtures/][*.gen.py]"},
      {{"--format", "yaml", "--detail", "normal", "--limit", "3", "--caller-preview-limit", "9"},
       "base=origin/main! format=yaml detail=normal limit=3 preview=9 allow=yes "
       "roots=[src][lib][] exclude=[tests/fixtures/][*.gen.py]"},
      {{"--json", "--verbose"},
       "base=origin/main! format=json detail=verbose limit=12 preview=2 allow=yes "
       "roots=[src][lib][] exclude=[tests/fixtures/][*.gen.py]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(applied(kEveryKey, c.args), c.expected) << c.args.front();
  // A file's false does not undo the flag.
  EXPECT_EQ(applied("[tool.velquorin]\nallow-parse-errors = false\n", {"--allow-parse-errors"}),
            "base=main format=yaml detail=normal limit=5 preview=4 allow=yes roots= exclude=");
}

// The resolution key picks the matching of callers and tests; --resolution wins over it.
TEST(Settings, ResolutionKey) {
  // Returns either the error message or the chosen resolution's name, so a bad value can be
  // compared just like a result.
  const auto resolution = [](const std::string& toml, const std::vector<std::string>& args) {
    RunOptions options = command_line(args);
    Status status = apply_settings(options, toml, "pyproject.toml");
    if (!status) return status.error().message;
    // Wrapping in std::string gives both returns the same type, as a lambda with a deduced return
    // type requires.
    return std::string(options.resolution == Resolution::project ? "project" : "names");
  };
  // With no file and no flag, names is the default. A file value of project is taken unless
  // --resolution names is given.
  EXPECT_EQ(resolution("", {}), "names");
  EXPECT_EQ(resolution("[tool.velquorin]\nresolution = \"project\"\n", {}), "project");
  EXPECT_EQ(resolution("[tool.velquorin]\nresolution = \"project\"\n", {"--resolution", "names"}),
            "names");
  // An unknown value brings a message naming the file, the key's line and the allowed values.
  EXPECT_EQ(resolution("[tool.velquorin]\nresolution = \"types\"\n", {}),
            "pyproject.toml:2: invalid value for 'resolution' in [tool.velquorin]: expected one of "
            "\"names\", \"project\"");
}

// The test-reach key: transitive brings project resolution with it, and a resolution chosen
// as names anywhere (the file or the command line) is an error.
TEST(Settings, TestReachKey) {
  const auto reach = [](const std::string& toml, const std::vector<std::string>& args) {
    RunOptions options = command_line(args);
    Status status = apply_settings(options, toml, "pyproject.toml");
    if (!status) return status.error().message;
    // Joining both options into one text shows that choosing transitive also switches resolution
    // to project.
    return std::string(options.test_reach == TestReach::transitive ? "transitive" : "direct") +
           (options.resolution == Resolution::project ? " project" : " names");
  };
  const std::string transitive = "[tool.velquorin]\ntest-reach = \"transitive\"\n";
  // The conflict comes from a combination of values, so its message names only the file, with no
  // line number.
  const std::string conflict =
      "pyproject.toml: test reach \"transitive\" cannot be used with "
      "resolution \"names\"";
  EXPECT_EQ(reach("", {}), "direct names");
  EXPECT_EQ(reach(transitive, {}), "transitive project");
  // With --test-reach direct overriding the file, resolution stays names: project resolution comes
  // only with transitive and is not left behind by the file's value.
  EXPECT_EQ(reach(transitive, {"--test-reach", "direct"}), "direct names");
  // Names chosen explicitly, in the file or by --resolution, conflicts with transitive from either
  // source.
  EXPECT_EQ(reach(transitive + "resolution = \"names\"\n", {}), conflict);
  EXPECT_EQ(reach(transitive, {"--resolution", "names"}), conflict);
  EXPECT_EQ(reach("[tool.velquorin]\nresolution = \"names\"\n", {"--test-reach", "transitive"}),
            conflict);
  EXPECT_EQ(reach("[tool.velquorin]\ntest-reach = \"chains\"\n", {}),
            "pyproject.toml:2: invalid value for 'test-reach' in [tool.velquorin]: expected one of "
            "\"direct\", \"transitive\"");
}

// Parse errors from the library carry a line and column. Checks of the table's own values carry
// only the line of the key, which for a list spread over several lines is the line the key starts
// on.
TEST(Settings, BadFilesNameFileLineAndKey) {
  struct Case {
    const char* toml;
    const char* message;
  };
  const Case cases[] = {
      {"[tool.velquorin]\nlimit = \n",
       "pyproject.toml:2:9: invalid TOML: error while parsing key-value pair: expected value, saw "
       "'\\n'"},
      {"[tool.velquorin]\nlimit = 1\nlimit = 2\n",
       "pyproject.toml:3:9: invalid TOML: error while parsing key-value pair: cannot redefine "
       "existing integer 'limit'"},
      {"tool = 3\n", "pyproject.toml:1: tool must be a table"},
      {"[tool]\nvelquorin = \"yes\"\n", "pyproject.toml:2: tool.velquorin must be a table"},
      {"[tool.velquorin]\n\nlimt = 3\n",
       "pyproject.toml:3: unknown key 'limt' in [tool.velquorin] (known keys: base, format, "
       "detail, limit, caller-preview-limit, allow-parse-errors, source-roots, exclude, "
       "resolution, test-reach)"},
      {"[tool.velquorin]\n\"a\\u001b[31m\\\\\\\"\" = 1\n",
       "pyproject.toml:2: unknown key \"a\\u001B[31m\\\\\\\"\" in [tool.velquorin] (known keys: "
       "base, "
       "format, detail, limit, caller-preview-limit, allow-parse-errors, source-roots, exclude, "
       "resolution, test-reach)"},
      {"[tool.velquorin]\n\"\\u0085\" = 1\n",
       "pyproject.toml:2: unknown key \"\\u0085\" in [tool.velquorin] (known keys: base, format, "
       "detail, limit, caller-preview-limit, allow-parse-errors, source-roots, exclude, "
       "resolution, test-reach)"},
      // The library quotes what it saw, line break included.
      {"[tool.velquorin]\nallow-parse-errors = tru\nx = 1\n",
       "pyproject.toml:2:25: invalid TOML: error while parsing boolean: expected 'true', saw "
       "'tru\\x0a'"},
      {"[tool.velquorin]\nexclude = [\"!keep.py\"]\n",
       "pyproject.toml:2: invalid value for 'exclude' in [tool.velquorin]: expected patterns "
       "without a leading '!' (negation is not supported), not \"!keep.py\""},
      {"[tool.velquorin]\nexclude = [\"//\"]\n",
       "pyproject.toml:2: invalid value for 'exclude' in [tool.velquorin]: expected non-empty "
       "patterns"},
      {"[tool.velquorin]\nbase = \"\xff\"\n",
       "pyproject.toml:2:8: invalid TOML: encountered invalid utf-8 sequence"},
      {"[tool.velquorin.extra]\nx = 1\n",
       "pyproject.toml:1: unknown key 'extra' in [tool.velquorin] (known keys: base, format, "
       "detail, limit, caller-preview-limit, allow-parse-errors, source-roots, exclude, "
       "resolution, test-reach)"},
      {"[tool.velquorin]\nbase = 3\n",
       "pyproject.toml:2: invalid value for 'base' in [tool.velquorin]: expected a revision (a "
       "non-empty string)"},
      {"[tool.velquorin]\nbase = \"\"\n",
       "pyproject.toml:2: invalid value for 'base' in [tool.velquorin]: expected a revision (a "
       "non-empty string)"},
      {"[tool.velquorin]\nbase = \"--output=x\"\n",
       "pyproject.toml:2: invalid value for 'base' in [tool.velquorin]: expected a revision that "
       "does not begin with '-'"},
      {"[tool.velquorin]\nbase = \"main..feature\"\n",
       "pyproject.toml:2: invalid value for 'base' in [tool.velquorin]: expected a revision, not "
       "\"main..feature\" (a range is not a revision; give BASE..HEAD or BASE...HEAD as RANGE)"},
      {"[tool.velquorin]\nformat = \"JSON\"\n",
       "pyproject.toml:2: invalid value for 'format' in [tool.velquorin]: expected one of "
       "\"yaml\", \"json\", \"sarif\", \"github\", \"markdown\", \"pytest\""},
      {"[tool.velquorin]\ndetail = 2\n",
       "pyproject.toml:2: invalid value for 'detail' in [tool.velquorin]: expected one of "
       "\"normal\", \"verbose\", \"full\""},
      {"[tool.velquorin]\nlimit = 0\n",
       "pyproject.toml:2: invalid value for 'limit' in [tool.velquorin]: expected a positive "
       "integer or \"all\""},
      {"[tool.velquorin]\nlimit = \"5\"\n",
       "pyproject.toml:2: invalid value for 'limit' in [tool.velquorin]: expected a positive "
       "integer or \"all\""},
      {"[tool.velquorin]\nlimit = 2.5\n",
       "pyproject.toml:2: invalid value for 'limit' in [tool.velquorin]: expected a positive "
       "integer or \"all\""},
      {"[tool.velquorin]\ncaller-preview-limit = -1\n",
       "pyproject.toml:2: invalid value for 'caller-preview-limit' in [tool.velquorin]: "
       "expected a positive integer"},
      {"[tool.velquorin]\nallow-parse-errors = \"yes\"\n",
       "pyproject.toml:2: invalid value for 'allow-parse-errors' in [tool.velquorin]: expected "
       "true or false"},
      {"[tool.velquorin]\nsource-roots = \"src\"\n",
       "pyproject.toml:2: invalid value for 'source-roots' in [tool.velquorin]: expected a list "
       "of repository-relative folders"},
      {"[tool.velquorin]\nsource-roots = [\n  \"src\",\n  1,\n]\n",
       "pyproject.toml:2: invalid value for 'source-roots' in [tool.velquorin]: expected a list "
       "of repository-relative folders"},
      {"[tool.velquorin]\nsource-roots = [\"../up\"]\n",
       "pyproject.toml:2: invalid value for 'source-roots' in [tool.velquorin]: expected "
       "repository-relative folders, not \"../up\""},
      {"[tool.velquorin]\nsource-roots = [\"/abs\"]\n",
       "pyproject.toml:2: invalid value for 'source-roots' in [tool.velquorin]: expected "
       "repository-relative folders, not \"/abs\""},
      {"[tool.velquorin]\nsource-roots = [\"a\\u0000b\"]\n",
       "pyproject.toml:2: invalid value for 'source-roots' in [tool.velquorin]: expected "
       "repository-relative folders without NUL"},
      {"[tool.velquorin]\nexclude = [\"\"]\n",
       "pyproject.toml:2: invalid value for 'exclude' in [tool.velquorin]: expected non-empty "
       "patterns"},
      {"[tool.velquorin]\nexclude = \"fixtures\"\n",
       "pyproject.toml:2: invalid value for 'exclude' in [tool.velquorin]: expected a list of "
       "patterns"},
  };
  // Each case runs without command-line arguments, so the error can only come from the file.
  for (const Case& c : cases)
    EXPECT_EQ(applied(c.toml), std::string("error: ") + c.message) << c.toml;
  // Deep nesting stops at the library's depth limit, not at the end of the stack.
  EXPECT_EQ(applied("[tool.velquorin]\nlimit = " + std::string(100000, '[') + "\n"),
            "error: pyproject.toml:2:265: invalid TOML: error while parsing value: exceeded "
            "maximum nested value depth of 256 (TOML_MAX_NESTED_VALUES)");
  // Overridden keys are still checked.
  EXPECT_EQ(applied("[tool.velquorin]\nlimit = 0\n", {"--limit", "3"}),
            "error: pyproject.toml:2: invalid value for 'limit' in [tool.velquorin]: expected a "
            "positive integer or \"all\"");
}

// SetUp gives each test a fresh folder and TearDown removes it again. run passes the folder as
// --repo, so apply_settings_file looks for settings there.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // string literal. Its result is copied into dir before the array goes out of scope.
    char pattern[] = "/tmp/velquorin-settings-XXXXXX";
    dir = mkdtemp(pattern);
  }
  // remove_all also takes away the links, FIFOs and subfolders that tests create inside.
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next run reads it.
    std::ofstream(dir / name) << text;
  }
  // The options of `args` run in `dir`, or the error.
  std::string run(std::vector<std::string> args) const {
    // "--repo dir" goes in front, so each test's own arguments follow it.
    args.insert(args.begin(), {"--repo", dir.string()});
    RunOptions options = command_line(args);
    // apply_settings_file picks the file from the options: the repository's pyproject.toml, the
    // --config file, or none with --no-config.
    Status status = apply_settings_file(options);
    if (!status) return "error: " + status.error().message;
    return describe(options);
  }
  std::filesystem::path dir;
};

TEST_F(SettingsFile, PyprojectConfigAndNoConfig) {
  EXPECT_EQ(run({}), kDefaults);  // no pyproject.toml
  write("pyproject.toml", "[tool.velquorin]\nlimit = 7\n");
  write("other.toml", "[tool.velquorin]\nlimit = 9\n");
  // Only pyproject.toml is read by default; other.toml counts only when named by --config.
  EXPECT_EQ(run({}),
            "base=main format=yaml detail=normal limit=7 preview=4 allow=no roots= "
            "exclude=");
  EXPECT_EQ(run({"--config", (dir / "other.toml").string()}),
            "base=main format=yaml detail=normal limit=9 preview=4 allow=no roots= exclude=");
  EXPECT_EQ(run({"--no-config"}), kDefaults);
  // A missing --config file is an error, unlike a missing pyproject.toml, and the message carries
  // the operating system's text.
  EXPECT_EQ(run({"--config", (dir / "missing.toml").string()}),
            "error: cannot read settings file " + (dir / "missing.toml").string() +
                ": No such file or directory (os error 2)");
  write("pyproject.toml", "[tool.velquorin]\nlimit = [\n");
  // Errors in the repository's file name it by its full path under dir.
  EXPECT_EQ(run({}), "error: " + dir.string() +
                         "/pyproject.toml:2:11: invalid TOML: error while parsing array: "
                         "encountered end-of-file");
}

// The repository's file is never read through a link, and must be a regular file.
TEST_F(SettingsFile, RepositoryFileMustBeRegular) {
  write("real.toml", "[tool.velquorin]\nlimit = 7\n");
  std::filesystem::create_symlink("real.toml", dir / "pyproject.toml");
  // The repository's pyproject.toml is refused when it is a link, but the same path given with
  // --config is read. The link check therefore covers only the file found in the repository.
  EXPECT_EQ(run({}), "error: settings file " + dir.string() +
                         "/pyproject.toml is a symbolic link; use --config FILE");
  EXPECT_EQ(run({"--config", (dir / "pyproject.toml").string()}),
            "base=main format=yaml detail=normal limit=7 preview=4 allow=no roots= exclude=");
  std::filesystem::remove(dir / "pyproject.toml");
  // A FIFO in place of the file is rejected, as is the folder below, with the same message.
  ASSERT_EQ(mkfifo((dir / "pyproject.toml").c_str(), 0600), 0);
  EXPECT_EQ(run({}),
            "error: settings file " + dir.string() + "/pyproject.toml is not a regular file");
  std::filesystem::remove(dir / "pyproject.toml");
  std::filesystem::create_directory(dir / "pyproject.toml");
  EXPECT_EQ(run({}),
            "error: settings file " + dir.string() + "/pyproject.toml is not a regular file");
  // When the repository folder does not exist, the settings step still reports success.
  RunOptions nowhere;
  nowhere.repo = (dir / "nowhere").string();
  EXPECT_TRUE(apply_settings_file(nowhere).ok());  // git reports the missing folder later
}

}  // namespace
}  // namespace velquorin
