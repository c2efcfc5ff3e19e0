// The harness's command line, as the real probe program sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

using selftest::run_program;

// The listings must print this name, some rows pass it back as a filter, and its length serves the
// column arithmetic further down. It therefore has to match the test function's name in the
// probe's source character for character.
constexpr std::string_view kName = "stream_and_hook_check_deliver_exactly_once";

// An empty `part` is found in any text, so a row that leaves `err` empty asks nothing of stderr
// through this check.
bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

struct Case {
  std::vector<std::string> arguments;
  // 101 marks a failed parse and also selects which stderr checks the row gets.
  int status;
  std::string out;  // a fragment stdout holds, or its whole text when `whole`
  // With an empty `out` this demands an empty stdout, whereas a mere fragment search for "" would
  // accept anything.
  bool whole = false;
  std::string err = {};  // a fragment of stderr; a failed parse also checks it is one "error: " line
};

const std::string kListed = std::string(kName) + ": test\n";

TEST(ProbeCommandLine, StatusAndOutputOfEachCommandLine) {
  // A plain filter or `--skip` matches part of a name, while `--exact` needs all of it:
  // "hook_check" alone selects the test, but "stream_and_hook" with `--exact` selects none. After
  // `--` a word is a filter even if it looks like an option, so the second `--list` in that row
  // matches nothing.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "--include-ignored"},
      {{"-h"}, 0, "Usage: "},
      {{"--list"}, 0, kListed + "\n1 test, 0 benchmarks\n", true},
      {{"--list", "--format", "terse"}, 0, kListed, true},
      {{"--list", "-q"}, 0, kListed, true},
      {{"--list", "--format=junit"}, 0, kListed, true},
      {{"--list", "--format=json"}, 0, "{\"type\":\"suite\",\"event\":\"discovery\"}\n"},
      {{"--list", "--exact", std::string(kName)}, 0, kListed + "\n1 test, 0 benchmarks\n", true},
      {{"--list", "--exact", "stream_and_hook"}, 0, "\n0 tests, 0 benchmarks\n", true},
      {{"--list", "hook_check"}, 0, kListed + "\n1 test, 0 benchmarks\n", true},
      {{"--list", "--skip", "hook_check"}, 0, "\n0 tests, 0 benchmarks\n", true},
      {{"--list", "--skip=unrelated"}, 0, kListed + "\n1 test, 0 benchmarks\n", true},
      {{"--list", "--ignored"}, 0, "\n0 tests, 0 benchmarks\n", true},
      {{"--list", "--", "--list"}, 0, "\n0 tests, 0 benchmarks\n", true},
      // These select nothing, so nothing runs.
      {{"no_test_has_this_name"},
       0,
       "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 1 filtered out; finished in "},
      {{"--exact", "stream_and_hook"}, 0, "0 passed; 0 failed; 0 ignored; 1 filtered out;"},
      {{"--ignored"}, 0, "0 passed; 0 failed; 0 ignored; 1 filtered out;"},
      {{"--skip", std::string(kName), "--format=json"},
       0,
       "{\"type\":\"suite\",\"event\":\"started\",\"test_count\":0}\n{\"type\":\"suite\",\"event\":\"ok\",\"passed\":0,"
       "\"failed\":0,\"ignored\":0,\"filtered_out\":1,\"exec_time\":"},
      // Options that cannot be parsed: one error line, nothing on stdout.
      {{"--bogus"}, 101, "", true, "error: unknown option --bogus\n"},
      {{"--list", "--list"}, 101, "", true, "error: option --list given more than once\n"},
      {{"--test-threads", "0"}, 101, "", true, "must be a number > 0"},
      {{"--test-threads"}, 101, "", true, "error: option --test-threads needs a value\n"},
      {{"--format", "xml"}, 101, "", true, "--format"},
      {{"--color=sometimes"}, 101, "", true, "--color"},
      {{"--ignored", "--include-ignored"}, 101, "", true, "mutually exclusive"},
      {{"--nocapture", "--no-capture", "--list"}, 101, "", true, "error: option --no-capture repeats --nocapture\n"},
  };
  for (const auto& c : cases) {
    std::string command;
    for (const auto& argument : c.arguments) command += " " + argument;
    const auto run = run_program(TANDEM_PROBE, c.arguments);
    // The checks in this loop are non-fatal, so one failing row does not hide the rows after it;
    // `command` in the message tells them apart.
    EXPECT_EQ(run.status, c.status) << command << "\n" << run.out << run.err;
    if (c.whole) {
      EXPECT_EQ(run.out, c.out) << command;
    } else {
      EXPECT_TRUE(contains(run.out, c.out)) << command << ":\n" << run.out;
    }
    EXPECT_TRUE(contains(run.err, c.err)) << command << ":\n" << run.err;
    if (c.status == 101) {
      EXPECT_TRUE(run.err.starts_with("error: ")) << command;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << command << ":\n" << run.err;
    } else {
      // Stricter than the fragment check above: a command line that parses must leave stderr
      // empty.
      EXPECT_EQ(run.err, "") << command;
    }
  }
}

TEST(ProbeCommandLine, ListingToAFullDeviceEndsWith101) {
  for (const char* format : {"pretty", "json"}) {
    // Each write to /dev/full fails with ENOSPC, which is the error 28 expected below. Both
    // formats must turn that into a failing status instead of losing the listing silently.
    const auto run = run_program(TANDEM_PROBE, {"--list", "--format", format}, "/dev/full");
    EXPECT_EQ(run.status, 101) << format;
    EXPECT_EQ(run.err,
              "error: failed to write to standard output: No space left on device (os error 28, kind Other)\n");
  }
}

// The machine-readable listing points at the test function's name in its source.
TEST(ProbeCommandLine, JsonListingGivesTheNamesPlaceInTheSource) {
  const auto run = run_program(TANDEM_PROBE, {"--list", "--format", "json"});
  ASSERT_EQ(run.status, 0);
  std::vector<nlohmann::json> events;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  // Fatal, because the indexing below would read past the end of a shorter vector.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], nlohmann::json::parse(
                           R"({"type":"suite","event":"completed","tests":1,"benchmarks":0,"total":1,"ignored":0})"));

  const auto& test = events[1];
  EXPECT_EQ(test["event"], "discovered");
  EXPECT_EQ(test["name"], kName);
  EXPECT_EQ(test["ignore"], false);
  EXPECT_EQ(test["ignore_message"], "");
#if defined(_WIN32)
  EXPECT_EQ(test["source_path"], "tests\\tandem_probe.cpp");
#else
  EXPECT_EQ(test["source_path"], "tests/tandem_probe.cpp");
#endif
  const std::size_t line = test["start_line"];
  const std::size_t column = test["start_col"];
  EXPECT_EQ(test["end_line"], line);
  // The end column is exclusive. The name has 42 characters, so a start at column 6 gives an end
  // at column 48.
  EXPECT_EQ(test["end_col"], column + kName.size());

  std::ifstream source(TANDEM_PROBE_SOURCE);
  std::string text;
  // Lines count from 1: after `line` successful reads, `text` holds the reported line itself.
  for (std::size_t i = 0; i < line && std::getline(source, text); ++i) {
  }
  // Columns count from 1 and `substr` from 0, hence `column - 1`. This stops the test before
  // `substr` could throw on a line that is too short; with column 6 the line needs at least 5 + 42
  // = 47 characters.
  ASSERT_GE(text.size(), column - 1 + kName.size()) << text;
  EXPECT_EQ(text.substr(column - 1, kName.size()), kName) << text;
  // Besides telling a definition from a call, this pins the start column to 6, as "void " is five
  // characters long.
  EXPECT_EQ(text.substr(0, column - 1), "void ") << "the definition, not a call: " << text;
  // If the name ended the line, `substr` would return an empty string here, failing the comparison
  // without throwing.
  EXPECT_EQ(text.substr(column - 1 + kName.size(), 1), "(") << text;
}

// The one case that runs the test against the parley this build names: it
// must start on its own worker, be reported, and pass.
TEST(ProbeCommandLine, RunReportsTheOneTest) {
  const auto run = run_program(TANDEM_PROBE, {"--format", "json"});
  std::vector<nlohmann::json> events;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  // The exit status is checked only later, so a failing run still gets its events examined and its
  // output shown.
  ASSERT_EQ(events.size(), 4u) << run.out;
  EXPECT_EQ(events[0], nlohmann::json::parse(R"({"type":"suite","event":"started","test_count":1})"));
  EXPECT_EQ(events[1],
            nlohmann::json::parse(R"({"type":"test","event":"started","name":")" + std::string(kName) + "\"}"));
  // Only these two fields are compared, so anything else the result event carries may vary between
  // runs.
  EXPECT_EQ(events[2]["name"], kName);
  EXPECT_EQ(events[2]["event"], "ok") << events[2].dump();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(events[3]["event"], "ok");
}

}  // namespace
