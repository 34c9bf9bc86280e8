// Command-line parsing: value parsers, RANGE and option resolution, help, and the layout and
// exit status of every kind of usage error.
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

namespace velquorin {
namespace {

// Prepends the program name so that the test's arguments take the places that follow argv[0] in a
// real command line.
std::variant<RunOptions, CliExit> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velquorin");
  return parse_command_line(args);
}

// On an unexpected exit this records a non-fatal failure with the status and stderr text and
// returns default options, so the calling test still runs and its later checks report what
// differs.
RunOptions parse_ok(const std::vector<std::string>& args) {
  auto parsed = parse(args);
  if (auto* exit = std::get_if<CliExit>(&parsed)) {
    ADD_FAILURE() << "unexpected exit " << exit->status << ": " << exit->err;
    return RunOptions{};
  }
  return std::get<RunOptions>(parsed);
}

// The whole stderr text of a usage error: the message, a blank line, the usage line, a blank line
// and a pointer to --help, each line ending in a newline.
std::string usage_error(const std::string& message) {
  return "error: " + message +
         "\n\nUsage: velquorin [OPTIONS] [RANGE]\n\nFor more information, try '--help'.\n";
}

// "all" in any letter case sets all. A number may carry one leading plus and leading zeros, and
// UINT64_MAX itself still fits. count is compared only when all is false.
TEST(ParseLimit, AcceptsAllAndPositiveIntegers) {
  struct Case {
    const char* text;
    bool all;
    std::uint64_t count;
  };
  const Case cases[] = {{"all", true, 0},  {"ALL", true, 0},
                        {"All", true, 0},  {"aLl", true, 0},
                        {"1", false, 1},   {"+7", false, 7},
                        {"007", false, 7}, {"18446744073709551615", false, UINT64_MAX}};
  for (const Case& c : cases) {
    auto parsed = parse_limit(c.text);
    // ASSERT ends the test before std::get would throw on the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<ItemLimit>(parsed)) << c.text;
    EXPECT_EQ(std::get<ItemLimit>(parsed).all, c.all) << c.text;
    if (!c.all) {
      EXPECT_EQ(std::get<ItemLimit>(parsed).count, c.count) << c.text;
    }
  }
}

// Every refusal gets the same message. Refused: zero in any spelling ("000" too), a minus, a
// doubled or lone plus, and surrounding spaces. So are digit separators, hex and exponent forms,
// and a digit from another script. Text that only starts like "all" is refused, and so is any
// number from 18446744073709551616 (2^64) up, which cannot fit in uint64.
TEST(ParseLimit, RejectsEverythingElse) {
  const char* bad[] = {"0",
                       "-1",
                       " 5",
                       "5 ",
                       "alle",
                       "al",
                       "",
                       "+",
                       "++1",
                       "1_000",
                       "0x10",
                       "1e3",
                       "000",
                       "18446744073709551616",
                       "٣",
                       "all ",
                       "99999999999999999999999"};
  for (const char* text : bad) {
    auto parsed = parse_limit(text);
    ASSERT_TRUE(std::holds_alternative<ValueError>(parsed)) << text;
    EXPECT_EQ(std::get<ValueError>(parsed).message, "expected a positive integer or \"all\"");
  }
}

// The same number rules as parse_limit, so "+07" is 7, but "all" is refused and the message leaves
// out the "all" alternative.
TEST(ParseCallerPreviewLimit, PositiveIntegersOnly) {
  auto seven = parse_caller_preview_limit("+07");
  ASSERT_TRUE(std::holds_alternative<std::uint64_t>(seven));
  EXPECT_EQ(std::get<std::uint64_t>(seven), 7u);
  for (const char* text : {"0", "all", "-3", "", "18446744073709551616", "4 "}) {
    auto parsed = parse_caller_preview_limit(text);
    ASSERT_TRUE(std::holds_alternative<ValueError>(parsed)) << text;
    EXPECT_EQ(std::get<ValueError>(parsed).message, "expected a positive integer");
  }
}

// resolve_range gets "b" and "h" as the base and head from --base and --head, and it uses them
// only when no RANGE is given. A ref without dots becomes the base, and the head becomes
// ":worktree".
TEST(ResolveRange, SplitsAtTheFirstTwoOrThreeDots) {
  struct Case {
    std::optional<std::string> range;
    const char* base;
    const char* head;
    bool symmetric;
  };
  // A "..." anywhere wins over "..": "a..b...c" splits at its "..." into "a..b" and "c", and
  // "a....b" splits at the first three dots, leaving head ".b". Without "...", the split is at the
  // first "..", so "a..b..c" gives head "b..c".
  const Case cases[] = {
      {std::nullopt, "b", "h", false},
      {"main", "main", ":worktree", false},
      {"main..feature", "main", "feature", false},
      // As git reads them, an empty side of either form is HEAD.
      {"..feature", "HEAD", "feature", false},
      {"main..", "main", "HEAD", false},
      {"..", "HEAD", "HEAD", false},
      {"main..:worktree", "main", ":worktree", false},
      {"a..b..c", "a", "b..c", false},
      // git's symmetric form: split at the first "...".
      {"a...b", "a", "b", true},
      {"...b", "HEAD", "b", true},
      {"a...", "a", "HEAD", true},
      {"...", "HEAD", "HEAD", true},
      {"a....b", "a", ".b", true},
      {"a..b...c", "a..b", "c", true},
  };
  for (const Case& c : cases) {
    const RevisionRange range = resolve_range(c.range, "b", "h");
    EXPECT_EQ(range.base, c.base) << c.range.value_or("<none>");
    EXPECT_EQ(range.head, c.head) << c.range.value_or("<none>");
    EXPECT_EQ(range.symmetric, c.symmetric) << c.range.value_or("<none>");
  }
}

// Only a base nobody chose may be replaced by base discovery.
TEST(ParseCommandLine, BaseIsExplicitWhenRangeOrBaseChoosesIt) {
  // base_explicit is set by --base in either form or by any RANGE, including a single ref; --head
  // alone leaves it false. symmetric_range is set only by the three-dot form.
  struct Case {
    std::vector<std::string> args;
    bool base_explicit;
    bool symmetric;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"--head", ":worktree"}, false, false},
      {{"--base", "main"}, true, false},
      {{"--base=dev", "--head", "x"}, true, false},
      {{"main"}, true, false},
      {{"main..feature"}, true, false},
      {{"main...feature"}, true, true},
  };
  for (const Case& c : cases) {
    const RunOptions options = parse_ok(c.args);
    // PrintToString labels a failing case with its argument list.
    EXPECT_EQ(options.base_explicit, c.base_explicit) << ::testing::PrintToString(c.args);
    EXPECT_EQ(options.symmetric_range, c.symmetric) << ::testing::PrintToString(c.args);
  }
}

// resolve_options works on the raw Cli, where a shorthand and its long option can both be set.
// Then verbose beats detail and json beats format. With the shorthands cleared, the long values
// pass through unchanged.
TEST(ResolveOptions, ShorthandsWin) {
  Cli cli;
  cli.verbose = true;
  cli.detail = DetailLevel::full;
  cli.json = true;
  EXPECT_EQ(resolve_options(cli).detail, DetailLevel::verbose);
  EXPECT_EQ(resolve_options(cli).format, OutputFormat::json);
  cli.verbose = false;
  cli.json = false;
  cli.format = OutputFormat::json;
  EXPECT_EQ(resolve_options(cli).detail, DetailLevel::full);
  EXPECT_EQ(resolve_options(cli).format, OutputFormat::json);
}

// With no arguments the values match the defaults printed in --help: limit 5 and not all, preview
// 4, YAML, normal detail, repository ".", base main and head HEAD.
TEST(ParseCommandLine, Defaults) {
  RunOptions options = parse_ok({});
  EXPECT_EQ(options.repo, ".");
  EXPECT_EQ(options.base, "main");
  EXPECT_EQ(options.head, "HEAD");
  EXPECT_EQ(options.format, OutputFormat::yaml);
  EXPECT_EQ(options.detail, DetailLevel::normal);
  EXPECT_FALSE(options.limit.all);
  EXPECT_EQ(options.limit.count, 5u);
  EXPECT_EQ(options.caller_preview_limit, 4u);
  EXPECT_FALSE(options.allow_parse_errors);
  EXPECT_EQ(options.resolution, Resolution::names);
}

// Every option is accepted both as separate tokens and joined with "=". "--limit=ALL" shows that
// the case-insensitive "all" also holds on the command line.
TEST(ParseCommandLine, EveryOptionInBothForms) {
  RunOptions options =
      parse_ok({"--repo", "/tmp/r", "--format=json", "--detail", "full", "--limit=ALL",
                "--caller-preview-limit", "+9", "--allow-parse-errors", "--base", "x", "--head=y",
                "--resolution=project"});
  EXPECT_EQ(options.repo, "/tmp/r");
  EXPECT_EQ(options.base, "x");
  EXPECT_EQ(options.head, "y");
  EXPECT_EQ(options.format, OutputFormat::json);
  EXPECT_EQ(options.detail, DetailLevel::full);
  EXPECT_TRUE(options.limit.all);
  EXPECT_EQ(options.caller_preview_limit, 9u);
  EXPECT_TRUE(options.allow_parse_errors);
  EXPECT_EQ(options.resolution, Resolution::project);
  EXPECT_EQ(parse_ok({"--resolution", "names"}).resolution, Resolution::names);
  EXPECT_EQ(parse_ok({}).test_reach, TestReach::direct);
  // Transitive reach alone switches resolution to project, and stating --resolution=project beside
  // it is accepted; pairing it with names is a usage error below.
  const RunOptions transitive = parse_ok({"--test-reach", "transitive"});
  EXPECT_EQ(transitive.test_reach, TestReach::transitive);
  EXPECT_EQ(transitive.resolution, Resolution::project);
  EXPECT_EQ(parse_ok({"--test-reach=transitive", "--resolution=project"}).resolution,
            Resolution::project);
  EXPECT_EQ(parse_ok({"--format", "pytest"}).format, OutputFormat::pytest);
}

// fail_on stays empty unless --fail-on is given. Signals may be written as space-separated names
// or as dash slugs, and chosen keeps the order they were given in.
TEST(ParseCommandLine, ReviewFormatsLinkBaseAndFailOn) {
  EXPECT_EQ(parse_ok({"--format", "sarif"}).format, OutputFormat::sarif);
  EXPECT_EQ(parse_ok({"--format=github"}).format, OutputFormat::github);
  RunOptions options = parse_ok({"--format", "markdown", "--link-base", "https://h/x/blob/abc"});
  EXPECT_EQ(options.format, OutputFormat::markdown);
  EXPECT_EQ(options.link_base, "https://h/x/blob/abc");
  EXPECT_FALSE(options.fail_on.has_value());
  options = parse_ok({"--fail-on", "public signature changed,complexity-increased"});
  ASSERT_TRUE(options.fail_on.has_value());
  EXPECT_FALSE(options.fail_on->any);
  EXPECT_EQ(options.fail_on->chosen,
            (std::vector<ReviewSignal>{ReviewSignal::public_signature_changed,
                                       ReviewSignal::complexity_increased}));
}

// Items are split at commas and trimmed of surrounding spaces. A name and the slug of the same
// signal count once, so the third case yields two signals. "any" sets any but keeps the signals
// named beside it.
TEST(ParseFailOn, NamesSlugsAndAny) {
  struct Case {
    const char* text;
    bool any;
    std::vector<ReviewSignal> chosen;
  };
  const Case cases[] = {
      {"any", true, {}},
      {"path-changed-only", false, {ReviewSignal::path_changed_only}},
      {"public symbol added, public-symbol-added , type annotations changed",
       false,
       {ReviewSignal::public_symbol_added, ReviewSignal::type_annotations_changed}},
      {"complexity-increased,any", true, {ReviewSignal::complexity_increased}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_fail_on(c.text);
    ASSERT_TRUE(std::holds_alternative<SignalSelection>(parsed)) << c.text;
    const SignalSelection& selection = std::get<SignalSelection>(parsed);
    EXPECT_EQ(selection.any, c.any) << c.text;
    EXPECT_EQ(selection.chosen, c.chosen) << c.text;
  }
  // Refused: an empty list or item, a trailing comma, "Any" in capitals, underscore spellings and
  // a doubled space inside a name.
  for (const char* bad :
       {"", ",", "Any", "public_symbol_added", "complexity-increased,", "public  symbol added"}) {
    EXPECT_TRUE(std::holds_alternative<ValueError>(parse_fail_on(bad))) << bad;
  }
}

// A RANGE replaces --base and --head wherever it stands among the options.
TEST(ParseCommandLine, RangeOverridesBaseAndHead) {
  RunOptions options = parse_ok({"--base", "x", "v1..v2", "--head", "y"});
  EXPECT_EQ(options.base, "v1");
  EXPECT_EQ(options.head, "v2");
  // A single ref as RANGE makes the head ":worktree" rather than the default HEAD.
  options = parse_ok({"main"});
  EXPECT_EQ(options.head, ":worktree");
  options = parse_ok({"--head", ":worktree"});
  EXPECT_EQ(options.head, ":worktree");
  // After "--" an argument that looks like an option is the RANGE; "-" alone is a value.
  options = parse_ok({"--", "a..b"});
  EXPECT_EQ(options.base, "a");
  options = parse_ok({"--repo", "-"});
  EXPECT_EQ(options.repo, "-");
}

// --verbose together with --detail is accepted and verbose wins, unlike --json with --format,
// which is a usage error below.
TEST(ParseCommandLine, JsonAloneAndVerboseWithDetail) {
  RunOptions options = parse_ok({"--json", "--verbose", "--detail", "full"});
  EXPECT_EQ(options.format, OutputFormat::json);
  EXPECT_EQ(options.detail, DetailLevel::verbose);
}

// The settings file is applied later; the command line records what it gave so that the
// file cannot override it.
TEST(ParseCommandLine, RecordsGivenOptionsAndTheSettingsChoice) {
  // given records each option named on the command line, here --json, --limit and --config. The
  // --config value keeps its bytes without the UTF-8 check applied to revisions.
  RunOptions options = parse_ok({"--json", "--limit", "3", "--config", "x\xff.toml"});
  EXPECT_EQ(options.given, (std::set<OptionId>{OptionId::json, OptionId::limit, OptionId::config}));
  EXPECT_EQ(options.config, "x\xff.toml");
  EXPECT_FALSE(options.no_config);
  EXPECT_FALSE(options.base_explicit);
  EXPECT_TRUE(parse_ok({"--no-config"}).no_config);
  EXPECT_FALSE(parse_ok({}).config.has_value());
  // Any RANGE, even a single ref, makes the base explicit just as --base does.
  EXPECT_TRUE(parse_ok({"--base", "main"}).base_explicit);
  EXPECT_TRUE(parse_ok({"v1..v2"}).base_explicit);
  EXPECT_TRUE(parse_ok({"v1"}).base_explicit);
}

// --repo takes arbitrary bytes in both forms, while RANGE, --base and --limit must be valid UTF-8
// (see the usage errors below).
TEST(ParseCommandLine, RepoAcceptsAnyBytes) {
  RunOptions options = parse_ok({"--repo", "caf\xff"});
  EXPECT_EQ(options.repo, "caf\xff");
  options = parse_ok({"--repo=\xfe"});
  EXPECT_EQ(options.repo, "\xfe");
}

// Help wins over the invalid "--limit 0" after it: status 0 and empty stderr. rfind(text, 0)
// returns 0 only when stdout starts with the description line.
TEST(ParseCommandLine, HelpGoesToStandardOutput) {
  for (const char* flag : {"-h", "--help"}) {
    auto parsed = parse({"main", flag, "--limit", "0"});
    ASSERT_TRUE(std::holds_alternative<CliExit>(parsed)) << flag;
    const CliExit& exit = std::get<CliExit>(parsed);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.err, "");
    EXPECT_EQ(exit.out.rfind("Semantic commit analysis for Python: blast radius, symbol diffs and "
                             "complexity changes.\n",
                             0),
              0u);
  }
}

// Each fragment is searched from the end of the previous match, so the check covers order as well
// as presence. For --test-reach, only the defaults and possible values are checked.
TEST(ParseCommandLine, HelpListsEveryOptionInOrder) {
  const std::string help = std::get<CliExit>(parse({"--help"})).out;
  const char* expected[] = {
      "Usage: velquorin [OPTIONS] [RANGE]",
      "[RANGE]",
      "Git range in base..head or base...head form, or a base ref to compare against the working "
      "tree",
      "--base <BASE>",
      "Base ref used when RANGE is omitted [default: main]",
      "--head <HEAD>",
      "Head ref used when RANGE is omitted [default: HEAD]",
      "--format <FORMAT>",
      "Output format [default: yaml] [possible values: yaml, json, sarif, github, markdown, "
      "pytest]",
      "--detail <DETAIL>",
      "Report detail level [default: normal] [possible values: normal, verbose, full]",
      "--json",
      "Emit the same report model as JSON. Shorthand for --format json",
      "--verbose",
      "Include per-item facts. Shorthand for --detail verbose",
      "--limit <LIMIT>",
      "Maximum number of report items to show, or \"all\" [default: 5]",
      "--caller-preview-limit <CALLER_PREVIEW_LIMIT>",
      "Maximum caller/test references to preview per report item [default: 4]",
      "--allow-parse-errors",
      "Return partial facts when Python parse errors are present",
      "--repo <REPO>",
      "Repository root [default: .]",
      "--link-base <URL>",
      "Link each symbol of the markdown review to URL/PATH#LSTART-LEND",
      "--fail-on <LIST>",
      "Exit with status 3 after the report when a shown item carries one of these "
      "comma-separated review signals, or any",
      "--config <FILE>",
      "Read settings from [tool.velquorin] in this TOML file instead of pyproject.toml",
      "--no-config",
      "Read no settings file",
      "--resolution <RESOLUTION>",
      "How callers and tests are resolved: by names and imports, or through the project "
      "[default: names] [possible values: names, project]",
      "--test-reach <TEST_REACH>",
      "[default: direct] [possible values: direct, transitive]",
      "-h, --help",
      "3 when --fail-on names a signal that a shown item carries.",
  };
  std::size_t pos = 0;
  for (const char* text : expected) {
    const std::size_t found = help.find(text, pos);
    ASSERT_NE(found, std::string::npos) << text << "\n" << help;
    // pos moves past the whole match so that the next fragment cannot be found inside it or before
    // it.
    pos = found + std::string(text).size();
  }
  // The help mentions no version and contains no escape byte, so no terminal colour codes.
  EXPECT_EQ(help.find("version"), std::string::npos);
  EXPECT_EQ(help.find('\x1b'), std::string::npos);
}

// Each case must exit with status 2, print nothing on stdout and put exactly usage_error(message)
// on stderr.
TEST(ParseCommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Option names are case-sensitive and a flag refuses "=value". Each option may appear once, and
  // only one RANGE is allowed, even after "--". A value starting with "-", other than "-" alone,
  // is not taken as an option's value. --json conflicts with --format even when both say json.
  // Invalid UTF-8 is refused in RANGE and in values; inside an unknown option name the bad byte is
  // shown replaced by the UTF-8 replacement character.
  const Case cases[] = {
      {{"--bogus"}, "unexpected argument '--bogus' found"},
      {{"--bogus=1"}, "unexpected argument '--bogus' found"},
      {{"-x"}, "unexpected argument '-x' found"},
      {{"--Limit", "3"}, "unexpected argument '--Limit' found"},
      {{"a..b", "c"}, "unexpected argument 'c' found"},
      {{"--", "a", "b"}, "unexpected argument 'b' found"},
      {{"--limit"}, "a value is required for '--limit <LIMIT>' but none was supplied"},
      {{"--base", "--json"}, "a value is required for '--base <BASE>' but none was supplied"},
      {{"--repo", "-x"}, "a value is required for '--repo <REPO>' but none was supplied"},
      {{"--limit", "0"},
       "invalid value '0' for '--limit <LIMIT>': expected a positive integer or \"all\""},
      {{"--limit=-1"},
       "invalid value '-1' for '--limit <LIMIT>': expected a positive integer or \"all\""},
      {{"--limit", "allx"},
       "invalid value 'allx' for '--limit <LIMIT>': expected a positive integer or \"all\""},
      {{"--caller-preview-limit", "all"},
       "invalid value 'all' for '--caller-preview-limit <CALLER_PREVIEW_LIMIT>': expected a "
       "positive integer"},
      {{"--caller-preview-limit=0"},
       "invalid value '0' for '--caller-preview-limit <CALLER_PREVIEW_LIMIT>': expected a "
       "positive integer"},
      {{"--format", "YAML"},
       "invalid value 'YAML' for '--format <FORMAT>' [possible values: yaml, json, sarif, github, "
       "markdown, pytest]"},
      {{"--test-reach", "chains"},
       "invalid value 'chains' for '--test-reach <TEST_REACH>' [possible values: direct, "
       "transitive]"},
      {{"--test-reach", "transitive", "--resolution", "names"},
       "test reach \"transitive\" cannot be used with resolution \"names\""},
      {{"--detail=Full"},
       "invalid value 'Full' for '--detail <DETAIL>' [possible values: normal, verbose, full]"},
      {{"--resolution", "Project"},
       "invalid value 'Project' for '--resolution <RESOLUTION>' [possible values: names, "
       "project]"},
      {{"--json", "--format", "json"},
       "the argument '--json' cannot be used with '--format <FORMAT>'"},
      {{"--format=yaml", "--json"},
       "the argument '--json' cannot be used with '--format <FORMAT>'"},
      {{"--json=true"}, "unexpected value 'true' for '--json' found"},
      {{"--help=yes"}, "unexpected value 'yes' for '--help' found"},
      {{"--limit", "3", "--limit", "4"},
       "the argument '--limit <LIMIT>' cannot be used multiple times"},
      {{"--verbose", "--verbose"}, "the argument '--verbose' cannot be used multiple times"},
      {{"main\xff"}, "invalid UTF-8 was detected in the value of '[RANGE]'"},
      {{"--base", "\xc3"}, "invalid UTF-8 was detected in the value of '--base <BASE>'"},
      {{"--limit=\xff"}, "invalid UTF-8 was detected in the value of '--limit <LIMIT>'"},
      {{"--bo\xffgus"}, "unexpected argument '--bo\xef\xbf\xbdgus' found"},
      {{"--json", "--format", "sarif"},
       "the argument '--json' cannot be used with '--format <FORMAT>'"},
      {{"--fail-on", "complexity"},
       "invalid value 'complexity' for '--fail-on <LIST>': expected \"any\" or review signals "
       "separated by commas (public-symbol-added, public-symbol-deleted, "
       "public-signature-changed, type-annotations-changed, "
       "signature-changed-with-unchanged-callers, complexity-increased, "
       "implementation-changed-without-test-movement, path-changed-only)"},
      {{"--fail-on="},
       "invalid value '' for '--fail-on <LIST>': expected \"any\" or review "
       "signals separated by commas (public-symbol-added, public-symbol-deleted, "
       "public-signature-changed, type-annotations-changed, "
       "signature-changed-with-unchanged-callers, complexity-increased, "
       "implementation-changed-without-test-movement, path-changed-only)"},
      {{"--fail-on", "any", "--fail-on", "any"},
       "the argument '--fail-on <LIST>' cannot be used multiple times"},
      {{"--link-base"}, "a value is required for '--link-base <URL>' but none was supplied"},
      {{"--config", "a.toml", "--no-config"},
       "the argument '--config <FILE>' cannot be used with '--no-config'"},
      {{"--no-config=yes"}, "unexpected value 'yes' for '--no-config' found"},
      {{"--config"}, "a value is required for '--config <FILE>' but none was supplied"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.args);
    // ASSERT ends the test on a case that parsed, since std::get<CliExit> would otherwise throw.
    ASSERT_TRUE(std::holds_alternative<CliExit>(parsed)) << c.message;
    const CliExit& exit = std::get<CliExit>(parsed);
    EXPECT_EQ(exit.status, 2) << c.message;
    EXPECT_EQ(exit.out, "") << c.message;
    EXPECT_EQ(exit.err, usage_error(c.message));
  }
}

// A revision beginning with "-" would reach git as an option (git diff --output=FILE writes a
// file), so it is refused before anything runs.
TEST(ParseCommandLine, RevisionsThatLookLikeOptionsAreRefused) {
  // The message names the offending revision, not the whole argument: "-x..HEAD" reports '-x'. The
  // check covers either side of both range forms and also --base and --head.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--", "--output=x"},
       "invalid value '--output=x' for '[RANGE]': revision must not begin with '-'"},
      {{"--", "-x..HEAD"}, "invalid value '-x' for '[RANGE]': revision must not begin with '-'"},
      {{"main..--output=x"},
       "invalid value '--output=x' for '[RANGE]': revision must not begin with '-'"},
      {{"--base=-x"}, "invalid value '-x' for '--base <BASE>': revision must not begin with '-'"},
      {{"--head=--output=/tmp/f"},
       "invalid value '--output=/tmp/f' for '--head <HEAD>': revision must not begin with '-'"},
      {{"--", "-x...b"}, "invalid value '-x' for '[RANGE]': revision must not begin with '-'"},
      {{"a...--output=x"},
       "invalid value '--output=x' for '[RANGE]': revision must not begin with '-'"},
      {{"--", "--output=x..."},
       "invalid value '--output=x' for '[RANGE]': revision must not begin with '-'"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<CliExit>(parsed)) << c.message;
    const CliExit& exit = std::get<CliExit>(parsed);
    // Status 2 and the usual usage layout, as for any other invalid value.
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.err, usage_error(c.message));
  }
  // Ignored options do not matter when RANGE decides.
  EXPECT_EQ(parse_ok({"--base=-x", "a..b"}).base, "a");
}

// A range given as --base or --head would reach git as a range and compare whole trees.
TEST(ParseCommandLine, RangesInRevisionOptionsAreRefused) {
  // Each pair holds the arguments and the start of the expected message; the part that points to
  // RANGE is appended below. Even ".." alone in --head is refused.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--base=main..feature"}, "invalid value 'main..feature' for '--base <BASE>'"},
      {{"--base", "main...feature"}, "invalid value 'main...feature' for '--base <BASE>'"},
      {{"--head=.."}, "invalid value '..' for '--head <HEAD>'"},
      {{"--base=a", "--head=b..c"}, "invalid value 'b..c' for '--head <HEAD>'"},
  };
  for (const auto& [args, start] : cases) {
    auto parsed = parse(args);
    ASSERT_TRUE(std::holds_alternative<CliExit>(parsed)) << start;
    const CliExit& exit = std::get<CliExit>(parsed);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.err,
              usage_error(std::string(start) + ": a range is not a revision; give BASE..HEAD or "
                                               "BASE...HEAD as RANGE"));
  }
  // RANGE decides, and the ignored options are not looked at.
  EXPECT_EQ(parse_ok({"--base=x..y", "a..b"}).base, "a");
}

}  // namespace
}  // namespace velquorin
