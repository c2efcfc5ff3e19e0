#include "options.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace harness {
namespace {

platform::Expected<Options> parse(std::vector<std::string_view> arguments) { return parse_options(arguments); }

// A predicate rather than a whole expected Options lets a row look only at the fields it is about.
// The first row, with no arguments, is the one that pins down the defaults of all of them.
struct Accepted {
  std::vector<std::string_view> arguments;
  std::function<bool(const Options&)> holds;
  const char* what;
};

TEST(ParseOptions, AcceptsEachOptionInEachForm) {
  const std::vector<Accepted> cases = {
      {{},
       [](const Options& o) {
         return o.filters.empty() && o.skip.empty() && !o.exact && !o.list && o.ignored == IgnoredTests::Skip &&
                !o.test_threads && o.capture && !o.show_output && o.format == OutputFormat::Pretty &&
                o.color == ColorChoice::Auto && !o.report_time && !o.ensure_time && !o.fail_fast && !o.help;
       },
       "defaults"},
      {{"alpha", "beta"},
       [](const Options& o) {
         return o.filters == std::vector<std::string>{"alpha", "beta"};
       },
       "filters"},
      {{"--exact", "alpha"}, [](const Options& o) { return o.exact && o.filters.size() == 1; }, "--exact"},
      {{"--skip", "a", "--skip=b"},
       [](const Options& o) {
         return o.skip == std::vector<std::string>{"a", "b"};
       },
       "--skip repeats"},
      {{"--skip=x=y"}, [](const Options& o) { return o.skip == std::vector<std::string>{"x=y"}; }, "value holding '='"},
      {{"--list"}, [](const Options& o) { return o.list; }, "--list"},
      {{"--ignored"}, [](const Options& o) { return o.ignored == IgnoredTests::Only; }, "--ignored"},
      {{"--include-ignored"}, [](const Options& o) { return o.ignored == IgnoredTests::Include; }, "--include-ignored"},
      {{"--test-threads", "3"}, [](const Options& o) { return o.test_threads == 3u; }, "--test-threads N"},
      {{"--test-threads=1"}, [](const Options& o) { return o.test_threads == 1u; }, "--test-threads=N"},
      {{"--nocapture"}, [](const Options& o) { return !o.capture; }, "--nocapture"},
      {{"--no-capture"}, [](const Options& o) { return !o.capture; }, "--no-capture"},
      {{"--show-output"}, [](const Options& o) { return o.show_output; }, "--show-output"},
      {{"--format", "terse"}, [](const Options& o) { return o.format == OutputFormat::Terse; }, "--format terse"},
      {{"--format=json"}, [](const Options& o) { return o.format == OutputFormat::Json; }, "--format=json"},
      {{"--format", "junit"}, [](const Options& o) { return o.format == OutputFormat::Junit; }, "--format junit"},
      {{"--format=pretty"}, [](const Options& o) { return o.format == OutputFormat::Pretty; }, "--format=pretty"},
      {{"-q"}, [](const Options& o) { return o.format == OutputFormat::Terse; }, "-q"},
      {{"--quiet"}, [](const Options& o) { return o.format == OutputFormat::Terse; }, "--quiet"},
      {{"--color", "always"}, [](const Options& o) { return o.color == ColorChoice::Always; }, "--color always"},
      {{"--color=never"}, [](const Options& o) { return o.color == ColorChoice::Never; }, "--color=never"},
      {{"--color=auto"}, [](const Options& o) { return o.color == ColorChoice::Auto; }, "--color=auto"},
      {{"--report-time"}, [](const Options& o) { return o.report_time; }, "--report-time"},
      {{"--ensure-time"}, [](const Options& o) { return o.ensure_time; }, "--ensure-time"},
      {{"--fail-fast"}, [](const Options& o) { return o.fail_fast; }, "--fail-fast"},
      {{"-h"}, [](const Options& o) { return o.help; }, "-h"},
      {{"--help"}, [](const Options& o) { return o.help; }, "--help"},
      {{"--", "--list", "-q"},
       [](const Options& o) {
         return !o.list && o.format == OutputFormat::Pretty && o.filters == std::vector<std::string>{"--list", "-q"};
       },
       "-- ends options"},
      {{"--list", "--", "--"},
       [](const Options& o) { return o.list && o.filters == std::vector<std::string>{"--"}; },
       "a second -- is a filter"},
      {{"-"}, [](const Options& o) { return o.filters == std::vector<std::string>{"-"}; }, "lone dash is a filter"},
      {{"--skip", "--list"},
       [](const Options& o) { return !o.list && o.skip == std::vector<std::string>{"--list"}; },
       "value that looks like an option"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.arguments);
    ASSERT_TRUE(parsed) << c.what << ": " << parsed.error().message();
    EXPECT_TRUE(c.holds(*parsed)) << c.what;
  }
}

// The message is compared whole, so any change of wording in the parser has to be made here too.
struct Rejected {
  std::vector<std::string_view> arguments;
  std::string message;
};

// When two spellings set the same thing, the later one is named as repeating the earlier: "-q
// --format=json" gives "option --format repeats -q". The same spelling twice is "given more than
// once" instead, even with an equal value. An unknown option is named without its '=' part, and an
// empty value as in "--test-threads=" counts as a value, so it fails the number check and not the
// "needs a value" one.
TEST(ParseOptions, RejectsWithOneMessage) {
  const std::vector<Rejected> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"--skip"}, "option --skip needs a value"},
      {{"--test-threads"}, "option --test-threads needs a value"},
      {{"--format"}, "option --format needs a value"},
      {{"--color"}, "option --color needs a value"},
      {{"--list=yes"}, "option --list takes no value"},
      {{"--test-threads", "0"}, "argument for --test-threads must be a number > 0 (got '0')"},
      {{"--test-threads=-2"}, "argument for --test-threads must be a number > 0 (got '-2')"},
      {{"--test-threads=4x"}, "argument for --test-threads must be a number > 0 (got '4x')"},
      {{"--test-threads="}, "argument for --test-threads must be a number > 0 (got '')"},
      {{"--format", "xml"}, "argument for --format must be pretty, terse, json or junit (got 'xml')"},
      {{"--color=sometimes"}, "argument for --color must be auto, always or never (got 'sometimes')"},
      {{"--list", "--list"}, "option --list given more than once"},
      {{"--exact", "a", "--exact"}, "option --exact given more than once"},
      {{"--nocapture", "--no-capture"}, "option --no-capture repeats --nocapture"},
      {{"-q", "--format=json"}, "option --format repeats -q"},
      {{"--format=json", "--quiet"}, "option --quiet repeats --format"},
      {{"-q", "-q"}, "option -q given more than once"},
      {{"--test-threads=2", "--test-threads", "2"}, "option --test-threads given more than once"},
      {{"-h", "--help"}, "option --help repeats -h"},
      {{"--ignored", "--include-ignored"}, "the options --ignored and --include-ignored are mutually exclusive"},
      {{"--include-ignored", "--ignored"}, "the options --ignored and --include-ignored are mutually exclusive"},
      {{"--ignored", "--ignored"}, "option --ignored given more than once"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.arguments);
    // Only a failed parse has an error to read below. The rows have no label, so the expected
    // message tells which one was wrongly accepted.
    ASSERT_FALSE(parsed) << c.message;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

TEST(Usage, NamesEveryOption) {
  const std::string text = usage("probe");
  EXPECT_TRUE(text.starts_with("Usage: probe [OPTIONS] [FILTERS...]\n"));
  for (const char* option : {"--exact", "--skip", "--list", "--ignored", "--include-ignored", "--test-threads",
                             "--nocapture", "--no-capture", "--show-output", "--format", "-q, --quiet", "--color",
                             "--report-time", "--ensure-time", "--fail-fast", "-h, --help"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

TEST(Usage, LinesEachHelpUpAtOneColumn) {
  const std::string text = usage("probe");
  for (const char* fragment : {
           "\nOptions:\n        --exact         Match filters and skip filters exactly, not as substrings\n",
           "\n        --skip FILTER   Skip tests whose names match FILTER (may be repeated)\n",
           // A head that reaches the column puts its help on the next line.
           "\n        --test-threads N\n                        Run at most N tests at once (N > 0; default: the "
           "number\n"
           "                        of hardware threads)\n",
           "\n        --nocapture, --no-capture\n                        Let tests write",
           "\n    -q, --quiet         Same as --format terse\n",
           "\n    -h, --help          Show this help\n\nOptions take their value",
       }) {
    EXPECT_NE(text.find(fragment), std::string::npos) << fragment;
  }
}

}  // namespace
}  // namespace harness
