// Fuzzes both renderers with a report full of arbitrary texts and numbers: the YAML, loaded
// back with libyaml's parser, and the JSON, loaded back with nlohmann's parser, both give
// exactly the report's data (texts with invalid UTF-8 replaced), keys in the same order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "fuzz_check.hpp"
#include "report/render.hpp"
#include "report/render_tree.hpp"
#include "yaml_load.hpp"

namespace {

using velquorin::AnalysisReport;
using velquorin::ReportItem;

// Any bytes up to 256 long, including invalid UTF-8 and control characters, which as_written and
// the renderers must then repair alike.
std::string text(FuzzedDataProvider& in) {
  return in.ConsumeRandomLengthString(256);
}

std::vector<std::string> texts(FuzzedDataProvider& in) {
  // Zero to three entries, so empty lists are rendered as well.
  std::vector<std::string> list(in.ConsumeIntegralInRange<std::size_t>(0, 3));
  for (std::string& t : list)
    t = text(in);
  return list;
}

// A false bool leaves the count absent, so both null and full-range 64-bit values reach the
// renderers.
std::optional<std::uint64_t> maybe_count(FuzzedDataProvider& in) {
  if (!in.ConsumeBool()) return std::nullopt;
  return in.ConsumeIntegral<std::uint64_t>();
}

// Each optional section is present on its own consumed bool; values are drawn in a fixed order, so
// one input always rebuilds the same report.
ReportItem item(FuzzedDataProvider& in) {
  ReportItem item;
  item.symbol = text(in);
  item.changes = texts(in);
  if (in.ConsumeBool()) item.signature = velquorin::SignatureSummary{text(in), text(in)};
  if (in.ConsumeBool()) {
    velquorin::ComplexitySummary complexity;
    complexity.status = text(in);
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 3); n > 0; --n)
      complexity.metrics.push_back({text(in), maybe_count(in), maybe_count(in)});
    item.complexity = std::move(complexity);
  }
  item.changed_tests = texts(in);
  item.unchanged_tests = texts(in);
  if (in.ConsumeBool()) item.tests = text(in);
  item.unchanged_callers = texts(in);
  item.changed_callers = texts(in);
  if (in.ConsumeBool()) {
    velquorin::ReportFacts facts;
    facts.change_kinds = texts(in);
    facts.signals = texts(in);
    // Two unsigned and one signed 64-bit count, so extremes such as 2^64-1 and negative values
    // must load back exactly from both formats.
    facts.references = {in.ConsumeIntegral<std::uint64_t>(), in.ConsumeIntegral<std::uint64_t>(),
                        in.ConsumeIntegral<std::int64_t>()};
    facts.test_references_after = in.ConsumeIntegral<std::uint64_t>();
    item.facts = std::move(facts);
  }
  return item;
}

AnalysisReport report(FuzzedDataProvider& in) {
  AnalysisReport report;
  // Picks one of three detail levels, cast from 0, 1 or 2.
  report.detail = static_cast<velquorin::DetailLevel>(in.ConsumeIntegralInRange<int>(0, 2));
  report.scope = {in.ConsumeIntegral<std::uint64_t>(), in.ConsumeIntegral<std::uint64_t>(),
                  in.ConsumeIntegral<std::uint64_t>()};
  if (in.ConsumeBool())
    report.parse_errors = velquorin::ParseErrorSummary{in.ConsumeIntegral<std::uint64_t>()};
  if (in.ConsumeBool()) report.note = text(in);
  for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 3); n > 0; --n)
    report.inspect.push_back(item(in));
  if (in.ConsumeBool()) {
    velquorin::OmittedSummary omitted;
    omitted.symbol_changes = in.ConsumeIntegral<std::uint64_t>();
    omitted.high_signal = in.ConsumeIntegral<std::uint64_t>();
    omitted.low_signal = in.ConsumeIntegral<std::uint64_t>();
    omitted.hint = text(in);
    report.omitted = std::move(omitted);
  }
  return report;
}

// `tree` with every text as the renderers promise to write it: invalid UTF-8 replaced.
fuzzing::Json as_written(const fuzzing::Json& tree) {
  // Strings are repaired with the same lossy decoder the renderers are held to; object keys are
  // repaired below as well.
  if (tree.is_string()) return velquorin::decode_utf8_lossy(tree.get_ref<const std::string&>());
  if (tree.is_array()) {
    // Arrays are rebuilt element by element so nested texts are repaired in place and order is
    // kept.
    fuzzing::Json list = fuzzing::Json::array();
    for (const fuzzing::Json& element : tree)
      list.push_back(as_written(element));
    return list;
  }
  if (tree.is_object()) {
    fuzzing::Json object = fuzzing::Json::object();
    for (const auto& [key, value] : tree.items())
      object[velquorin::decode_utf8_lossy(key)] = as_written(value);
    return object;
  }
  // Numbers, booleans and null pass through unchanged.
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const AnalysisReport input = report(in);
  // The expectation is report_tree's data rather than the input itself, so both renderers are
  // checked against that one tree.
  const fuzzing::Json expected = as_written(velquorin::report_tree(input));

  auto yaml = velquorin::render_yaml(input);
  FUZZ_CHECK(yaml.ok(), "the YAML emitter failed");
  // An empty optional means the emitted YAML did not load at all.
  const std::optional<fuzzing::Json> loaded = fuzzing::load_yaml(*yaml);
  FUZZ_CHECK(loaded.has_value(), "the YAML does not load");
  // Prints the YAML and both trees before the check aborts, so the crash log shows where they
  // part.
  if (*loaded != expected) {
    std::fprintf(stderr, "YAML:\n%s\nloaded:   %s\nexpected: %s\n", yaml->c_str(),
                 loaded->dump().c_str(), expected.dump().c_str());
  }
  FUZZ_CHECK(*loaded == expected, "the YAML loads back to other data");

  const std::string json = velquorin::render_json(input);
  // No callback and exceptions off: text that fails to parse gives a discarded value instead of
  // throwing.
  const fuzzing::Json parsed = fuzzing::Json::parse(json, nullptr, false);
  FUZZ_CHECK(!parsed.is_discarded(), "the JSON does not load");
  if (parsed != expected) {
    std::fprintf(stderr, "JSON:\n%s\nexpected: %s\n", json.c_str(), expected.dump().c_str());
  }
  FUZZ_CHECK(parsed == expected, "the JSON loads back to other data");
  return 0;
}
