#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "console.hpp"
#include "formatter.hpp"
#include "test_record.hpp"

namespace harness {
namespace {

using nlohmann::json;

using selftest::test_record;

// The quotes in the name make the report escape them, and the differing position values show up a
// mix-up between line and column.
constexpr TestRecord kPlain = [] {
  TestRecord record = test_record("io::reads \"quoted\"");
  record.source_file = "src/io.cpp";
  record.start_line = 7;
  record.start_column = 6;
  record.end_line = 7;
  record.end_column = 11;
  return record;
}();
constexpr TestRecord kIgnored = [] {
  TestRecord record = test_record("io::slow");
  record.ignored = true;
  record.ignore_message = "needs a disk";
  return record;
}();

// Every line of the report parsed back on its own.
std::vector<json> events(const std::string& text) {
  std::vector<json> parsed;
  std::istringstream lines(text);
  // parse throws on text that is not one complete JSON value, so an event broken over two lines
  // fails the test.
  for (std::string line; std::getline(lines, line);) parsed.push_back(json::parse(line));
  return parsed;
}

TEST(JsonReport, ListingGivesDiscoveryEvents) {
  Console console;
  const auto formatter = make_json_formatter(console, {});
  const std::array<SelectedTest, 2> tests{SelectedTest{&kPlain, false}, SelectedTest{&kIgnored, true}};
  formatter->list(tests);

  const auto parsed = events(console.collected());
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(parsed[0], json::parse(R"({"type":"suite","event":"discovery"})"));
  EXPECT_EQ(parsed[1], json::parse(R"({"type":"test","event":"discovered","name":"io::reads \"quoted\"",
      "ignore":false,"ignore_message":"","source_path":"src/io.cpp",
      "start_line":7,"start_col":6,"end_line":7,"end_col":11})"));
  EXPECT_EQ(parsed[2]["ignore"], true);
  EXPECT_EQ(parsed[2]["ignore_message"], "needs a disk");
  EXPECT_EQ(parsed[3],
            json::parse(R"({"type":"suite","event":"completed","tests":2,"benchmarks":0,"total":2,"ignored":1})"));
}

TEST(JsonReport, RunGivesOneCompactEventPerLine) {
  Console console;
  const auto formatter = make_json_formatter(console, {});
  formatter->suite_started(2);
  formatter->test_started(kPlain);

  TestFinished failed;
  failed.record = &kPlain;
  failed.result = Failed{};
  failed.exec_time = std::chrono::milliseconds(250);
  failed.output = "line one\nbad byte \xff end\n";  // output need not be UTF-8
  formatter->test_finished(failed);

  formatter->test_started(kIgnored);
  TestFinished ignored;
  ignored.record = &kIgnored;
  ignored.result = Ignored{"needs a disk"};
  formatter->test_finished(ignored);

  SuiteFinished summary;
  summary.failed = 1;
  summary.ignored = 1;
  summary.filtered_out = 3;
  summary.exec_time = std::chrono::milliseconds(500);
  formatter->suite_finished(summary);

  const std::string& text = console.collected();
  EXPECT_EQ(text.substr(0, text.find('\n')), R"({"type":"suite","event":"started","test_count":2})");
  const auto parsed = events(text);
  ASSERT_EQ(parsed.size(), 6u);
  EXPECT_EQ(parsed[1], json::parse(R"({"type":"test","event":"started","name":"io::reads \"quoted\""})"));
  EXPECT_EQ(parsed[2]["event"], "failed");
  EXPECT_EQ(parsed[2]["name"], "io::reads \"quoted\"");
  EXPECT_DOUBLE_EQ(parsed[2]["exec_time"].get<double>(), 0.25);
  EXPECT_EQ(parsed[2]["stdout"], "line one\nbad byte \xEF\xBF\xBD end\n");
  EXPECT_EQ(parsed[4], json::parse(R"({"type":"test","event":"ignored","name":"io::slow","message":"needs a disk"})"));
  EXPECT_EQ(parsed[5], json::parse(R"({"type":"suite","event":"failed","passed":0,"failed":1,"ignored":1,
      "filtered_out":3,"exec_time":0.5})"));
}

TEST(JsonReport, PassingOutputOnlyWithShowOutput) {
  TestFinished passed;
  // The status keeps its default, which the "ok" event below shows to be a pass.
  passed.record = &kPlain;
  passed.output = "said something\n";
  for (const bool show : {false, true}) {
    // A new console for each round, so that the collected text holds just this one event.
    Console console;
    FormatSettings settings;
    settings.show_output = show;
    make_json_formatter(console, settings)->test_finished(passed);
    const auto parsed = events(console.collected());
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0]["event"], "ok");
    // Without the setting the key has to be missing altogether, not present with an empty value.
    EXPECT_EQ(parsed[0].contains("stdout"), show);
  }
}

}  // namespace
}  // namespace harness
