// Runs the sample suite and checks what our harness made of each way a test ends.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/failure.hpp"
#include "support/run_program.hpp"
#include "support/xml_check.hpp"

namespace {

using selftest::run_program;

selftest::ProgramRun run_suite(const std::vector<std::string>& arguments) {
  return run_program(SAMPLE_SUITE, arguments);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The line of the sample suite that holds `snippet`, counted from 1.
std::size_t source_line(const std::string& snippet) {
  // Reading the source when the test runs keeps the expected line right after the suite is edited.
  // The first line that holds the snippet wins, so a snippet must not turn up earlier in that
  // file, not even in a comment.
  std::ifstream source(SAMPLE_SUITE_SOURCE);
  std::size_t number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    if (contains(line, snippet)) return number;
  }
  // A missing snippet marks the test as failed without stopping it. The 0 that follows is no real
  // line, since the count starts at 1, so a report with a true line cannot match a pattern built
  // from it.
  ADD_FAILURE() << "not in the sample suite: " << snippet;
  return 0;
}

// The captured output that the failures or successes section shows for `name`.
std::string section_of(const std::string& out, const std::string& name) {
  const std::string head = "---- " + name + " stdout ----\n";
  const auto start = out.find(head);
  // Without this, npos plus the head's size would wrap round to a small offset, and the text
  // returned would come from elsewhere in the output.
  if (start == std::string::npos) return "<no section>";
  const auto body = start + head.size();
  // Each output is followed by an empty line.
  const auto end = std::min(out.find("\n---- ", body),
                            std::min(out.find("\n\nfailures:\n", body), out.find("\n\nsuccesses:\n", body)));
  // The nearest marker ends the section, and its leading line end stays out: "sample output\n"
  // followed by an empty line and the successes list comes back as "sample output\n". With no
  // marker left, substr clips the large count and the rest of the text is returned.
  return out.substr(body, end - body);
}

// The report layout: an empty line, the thread with its id and the position, the message, a line end.
std::string report_pattern(const std::string& thread, std::size_t line, const std::string& message) {
  // Characters with a meaning in a regex get a backslash, $& standing for the character that was
  // matched. The "(os error 2, kind NotFound)" in a message would otherwise be read as a group,
  // and the parentheses in the report would not match.
  const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  // The source file as the failure names it, in the platform's own form.
#if defined(_WIN32)
  const std::string source = R"(selftest\\harness\\sample_suite\.cpp:)";
#else
  const std::string source = R"(selftest/harness/sample_suite\.cpp:)";
#endif
  // The thread id and the column may be any number, while the name, the line and the message are
  // fixed. Callers use the pattern with regex_match, which must cover the whole text, so stray
  // output before or after the report makes the match fail.
  return "\nthread '" + std::regex_replace(thread, special, R"(\$&)") + R"(' \(\d+\) failed at )" + source +
         std::to_string(line) + R"(:\d+:\n)" + std::regex_replace(message, special, R"(\$&)") + "\n";
}

const std::string kNoFile = "No such file or directory (os error 2, kind NotFound)";

TEST(SampleSuite, ReportsEachFailureFormWithItsPositionAndMessage) {
  const auto run = run_suite({});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "");
  // The heading counts the ignored test too: 7 passed, 9 failed and 1 ignored in the result line
  // below make 17.
  EXPECT_TRUE(run.out.starts_with("\nrunning 17 tests\n")) << run.out;

  struct Form {
    std::string name;
    std::string snippet;
    std::string message;
  };
  const std::vector<Form> forms = {
      {"fails_with_error", "\"sample open failed\"", "sample open failed: " + kNoFile},
      {"fails_with_message", "\"sample value missing\"", "sample value missing"},
      {"fails_unexpected", "harness::unwrap(missing_file())",
       std::string(harness::kUnexpectedErrorText) + ": " + kNoFile},
      {"fails_absent", "harness::unwrap(std::optional<int>())", std::string(harness::kAbsentValueText)},
      {"fails_unequal", "\"sample must exit 0\"",
       std::string(harness::kNotEqualText) + ": sample must exit 0\n  actual: 3\nexpected: 0"},
  };
  for (const auto& form : forms) {
    // The section holds the first failure's report and nothing after it.
    const std::string section = section_of(run.out, form.name);
    EXPECT_TRUE(
        std::regex_match(section, std::regex(report_pattern(form.name, source_line(form.snippet), form.message))))
        << form.name << ":\n"
        << section;
    EXPECT_TRUE(contains(run.out, "test " + form.name + " ... FAILED\n")) << form.name;
  }
  EXPECT_FALSE(contains(run.out, "not reached"));

  EXPECT_EQ(section_of(run.out, "gives_failure_outcome"), "sample outcome failure\n");
  const std::string thrown = section_of(run.out, "throws_std_exception");
  // Only both ends are compared. What stands between them, from the thread id on, is left open,
  // whereas the forms above pin the source line.
  EXPECT_TRUE(thrown.starts_with("\nthread 'throws_std_exception' (")) << thrown;
  EXPECT_TRUE(thrown.ends_with(":\nuncaught exception: sample exception\n")) << thrown;
  EXPECT_EQ(section_of(run.out, "should_fail_but_passes"), "note: test did not fail as expected");
  EXPECT_TRUE(contains(section_of(run.out, "should_fail_wrong_text"),
                       "note: failure message did not contain the expected text\n"
                       "      failure message: \"a haystack without it\"\n"
                       " expected substring: \"needle\""));

  // helper_thread_fails counts as ok since a failure on a helper thread does not fail the test,
  // and should_fail is ok because a failure was expected of it. should_fail_wrong_text did fail,
  // but with a message that lacks the expected text, so it is reported as FAILED.
  for (const char* line :
       {"test passes ... ok\n", "test helper_thread_fails ... ok\n", "test ignored_test ... ignored, sample reason\n",
        "test should_fail ... ok\n", "test should_fail_with_text ... ok\n", "test build_only_test - compile ... ok\n",
        "test should_fail_wrong_text ... FAILED\n", "test throws_std_exception ... FAILED\n"}) {
    EXPECT_TRUE(contains(run.out, line)) << line;
  }
  EXPECT_FALSE(contains(run.out, "successes:")) << "passing output is shown only when asked";
  // The names come sorted, "fails_unequal" before "fails_unexpected", and the nine of them agree
  // with the 9 failed in the result line.
  EXPECT_TRUE(contains(run.out,
                       "\nfailures:\n    fails_absent\n    fails_unequal\n    fails_unexpected\n"
                       "    fails_with_error\n    fails_with_message\n    gives_failure_outcome\n"
                       "    should_fail_but_passes\n    should_fail_wrong_text\n    throws_std_exception\n"))
      << run.out;
  EXPECT_TRUE(contains(run.out, "\ntest result: FAILED. 7 passed; 9 failed; 1 ignored; 0 filtered out; finished in "))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("s\n\n"));
}

TEST(SampleSuite, FailureOnAHelperThreadEndsThatThreadAloneAndLandsInTheCapture) {
  const auto run = run_suite({"--show-output", "--exact", "helper_thread_fails", "speaks_and_passes"});
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string section = section_of(run.out, "helper_thread_fails");
  // The helper thread has no name, so the report calls it <unnamed>. "test went on" after the
  // report shows that the test's own thread ran on once the helper had ended.
  EXPECT_TRUE(std::regex_match(section, std::regex(report_pattern("<unnamed>", source_line("\"helper thread gave up\""),
                                                                  "helper thread gave up") +
                                                   "test went on\n")))
      << section;
  EXPECT_EQ(section_of(run.out, "speaks_and_passes"), "sample output\n");
  EXPECT_TRUE(contains(run.out, "\nsuccesses:\n    helper_thread_fails\n    speaks_and_passes\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "2 passed; 0 failed; 0 ignored; 15 filtered out;")) << run.out;
}

TEST(SampleSuite, WithoutCaptureReportsGoStraightToStderr) {
  const auto run = run_suite({"--nocapture", "--exact", "fails_with_message"});
  EXPECT_EQ(run.status, 101);
  // stderr must hold the one report and nothing else, and the message must be gone from stdout.
  // The list of failed names stays on stdout in this mode too.
  EXPECT_TRUE(
      std::regex_match(run.err, std::regex(report_pattern("fails_with_message", source_line("\"sample value missing\""),
                                                          "sample value missing"))))
      << run.err;
  EXPECT_FALSE(contains(run.out, "sample value missing")) << run.out;
  EXPECT_TRUE(contains(run.out, "\nfailures:\n    fails_with_message\n")) << run.out;
}

struct Case {
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> fragments;  // each must appear in stdout, in this order
  std::vector<std::string> absent = {};
};

TEST(SampleSuite, SelectionModesAndTiming) {
  // The counts show what each option does. Skipping fail, throws, slow and ignored leaves passes,
  // speaks_and_passes and build_only_test, so 3 run and 14 are filtered out. With --fail-fast the
  // tests not reached appear in no count: 2 + 1 makes 3, not 17. slow_unit_test fails under
  // --ensure-time, while --report-time merely shows its duration. In quiet mode a pass is a dot
  // and a failure an F.
  const std::vector<Case> cases = {
      // One thread: the name goes out before the test runs, in list order.
      {{"--test-threads", "1", "--exact", "passes", "speaks_and_passes"},
       0,
       {"\nrunning 2 tests\ntest passes ... ok\ntest speaks_and_passes ... ok\n",
        "test result: ok. 2 passed; 0 failed; 0 ignored; 15 filtered out; finished in "}},
      {{"--ignored"},
       101,
       {"test ignored_test ... FAILED\n", "ignored test ran\n", "0 passed; 1 failed; 0 ignored; 16 filtered out"}},
      {{"--include-ignored", "--exact", "ignored_test", "passes"},
       101,
       {"1 passed; 1 failed; 0 ignored; 15 filtered out"}},
      {{"--exact", "ignored_test"},
       0,
       {"test ignored_test ... ignored, sample reason\n", "0 passed; 0 failed; 1 ignored; 16 filtered out"}},
      {{"--skip", "fail", "--skip=throws", "--skip", "slow", "--skip", "ignored"},
       0,
       {"3 passed; 0 failed; 0 ignored; 14 filtered out"}},
      {{"--fail-fast", "--test-threads=1"},
       101,
       {"test fails_with_error ... FAILED\n", "2 passed; 1 failed; 0 ignored; 0 filtered out"},
       {"test fails_with_message"}},
      {{"--exact", "slow_unit_test", "--ensure-time"},
       101,
       {"test slow_unit_test ... FAILED <0.", "note: time limit exceeded"}},
      {{"--exact", "slow_unit_test", "--report-time"}, 0, {"test slow_unit_test ... ok <0."}},
      {{"-q", "--test-threads", "1", "--exact", "passes", "fails_absent"},
       101,
       {"\nrunning 2 tests\n.F\n\nfailures:\n", "---- fails_absent stdout ----\n", "\nfailures:\n    fails_absent\n",
        "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 15 filtered out;"}},
      {{"--color", "always", "--exact", "passes"},
       0,
       {"test passes ... \x1b[32mok\x1b[0m\n", "test result: \x1b[32mok\x1b[0m. "}},
      {{"--exact", "passes"}, 0, {"test passes ... ok\n"}, {"\x1b["}},  // auto: stdout is a pipe
      {{"nothing_has_this_name"}, 0, {"\nrunning 0 tests\n", "0 passed; 0 failed; 0 ignored; 17 filtered out"}},
  };
  for (const auto& c : cases) {
    std::string command;
    for (const auto& argument : c.arguments) command += " " + argument;
    const auto run = run_suite(c.arguments);
    EXPECT_EQ(run.status, c.status) << command << "\n" << run.out << run.err;
    // Each search starts where the last found fragment ended, which enforces the order and keeps
    // one piece of output from serving two fragments. After a miss the position stays, so the
    // remaining fragments are still looked for.
    std::size_t at = 0;
    for (const auto& fragment : c.fragments) {
      const auto found = run.out.find(fragment, at);
      EXPECT_NE(found, std::string::npos) << command << ": missing " << fragment << "\n" << run.out;
      if (found != std::string::npos) at = found + fragment.size();
    }
    for (const auto& fragment : c.absent) EXPECT_FALSE(contains(run.out, fragment)) << command << ": " << fragment;
  }
}

TEST(SampleSuite, JsonEventsParseBack) {
  const auto run = run_suite({"--format", "json"});
  EXPECT_EQ(run.status, 101);
  std::vector<nlohmann::json> events;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_NO_THROW(events.push_back(nlohmann::json::parse(line))) << line;
  }
  // One event opens the suite and one closes it, and each of the 17 tests gives two, the ignored
  // one included: 2 + 34 = 36.
  ASSERT_EQ(events.size(), 2u + 2 * 17);
  EXPECT_EQ(events.front(), nlohmann::json::parse(R"({"type":"suite","event":"started","test_count":17})"));

  std::map<std::string, std::string> results;
  std::size_t started = 0;
  for (const auto& event : events) {
    if (event["type"] != "test") continue;
    if (event["event"] == "started") {
      ++started;
    } else {
      // Anything but a start counts as the result. A name without one gives an empty string in the
      // lookups below, which fails the comparison and does not throw.
      results[event["name"]] = event["event"];
    }
  }
  EXPECT_EQ(started, 17u);
  EXPECT_EQ(results["passes"], "ok");
  EXPECT_EQ(results["fails_with_message"], "failed");
  EXPECT_EQ(results["ignored_test"], "ignored");

  for (const auto& event : events) {
    // value() supplies a default because suite events, like the first one, carry no "name", and []
    // on a const object requires the key to exist.
    if (event.value("name", "") == "fails_with_message" && event["event"] == "failed") {
      EXPECT_TRUE(
          std::regex_match(event["stdout"].get<std::string>(),
                           std::regex(report_pattern("fails_with_message", source_line("\"sample value missing\""),
                                                     "sample value missing"))));
      EXPECT_TRUE(event["exec_time"].is_number());
    }
  }
  const auto& last = events.back();
  EXPECT_EQ(last["type"], "suite");
  EXPECT_EQ(last["event"], "failed");
  EXPECT_EQ(last["passed"], 7);
  EXPECT_EQ(last["failed"], 9);
  EXPECT_EQ(last["ignored"], 1);
  EXPECT_EQ(last["filtered_out"], 0);
  EXPECT_TRUE(last["exec_time"].is_number());
}

TEST(SampleSuite, JunitParsesBack) {
  const auto run = run_suite({"--format=junit"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(selftest::xml_problem(run.out), std::nullopt) << run.out;
  EXPECT_TRUE(contains(
      run.out,
      "<testsuite name=\"harness_sample_suite\" tests=\"17\" failures=\"9\" errors=\"0\" skipped=\"1\" time=\""))
      << run.out;
  EXPECT_TRUE(contains(run.out, "<testcase classname=\"integration\" name=\"passes\" time=\"")) << run.out;
  EXPECT_TRUE(
      contains(run.out, "<failure type=\"failure\" message=\"sample value missing\">sample value missing</failure>"))
      << run.out;
  // The report starts with a line end, which is written as a character reference here, and the
  // quotes round the thread name are escaped as well.
  EXPECT_TRUE(contains(run.out, "<system-out>&#10;thread &apos;fails_with_message&apos; (")) << run.out;
  EXPECT_TRUE(contains(run.out, "<skipped message=\"sample reason\"/>")) << run.out;
  EXPECT_TRUE(contains(run.out, "<failure type=\"failure\" message=\"uncaught exception: sample exception\">"))
      << run.out;
}

TEST(SampleSuite, OutputErrorWhileRunningEndsWith101) {
  // On Linux each write to /dev/full fails with ENOSPC, error 28. The test "passes" itself
  // succeeds, so the 101 comes from the failed output alone, and the reason goes to stderr, which
  // still works.
  const auto run = run_program(SAMPLE_SUITE, {"--exact", "passes"}, "/dev/full");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "error: failed to write to standard output: No space left on device (os error 28, kind Other)\n");
}

}  // namespace
