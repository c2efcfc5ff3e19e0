#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "harness/failure.hpp"
#include "support/run_program.hpp"
#include "support/raised.hpp"

namespace {

TEST(StartRoutine, TurnsHowTheEntryEndsIntoTheExitStatus) {
  struct Case {
    const char* mode;
    int status;
    const char* out;
    const char* err_fragment;
  };
  const Case cases[] = {
      {"returns", 0, "unflushed", ""},
      {"fails", 101, "", "\nthread '<unnamed>' ("},
      {"fails", 101, "", "start_child.cpp:"},
      {"fails", 101, "", ":\nmain thread gave up\n"},
      {"throws", 101, "", "uncaught exception on the main thread: boom\n"},
      // SIGPIPE is ignored: the write fails instead of ending the process.
      {"writes_to_closed_pipe", 0, "EPIPE", ""},
  };
  for (const Case& c : cases) {
    const auto run = selftest::run_program(START_CHILD, {c.mode});
    EXPECT_EQ(run.status, c.status) << c.mode << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.mode;
    // An empty fragment is found at position 0, so rows with "" put no demand on stderr.
    EXPECT_NE(run.err.find(c.err_fragment), std::string::npos) << c.mode << ":\n" << run.err;
  }
}

// On Windows the routine reads the command line from the system (as UTF-16,
// turned into UTF-8), while the C runtime's vector would hold the ANSI code
// page's form, which has no room for most of these characters.
TEST(StartRoutine, GivesTheEntryEveryArgumentAsUTF8) {
  const std::vector<std::string> words = {
      "plain",
      "two words",
      "",
      "a \"quoted\" word",
      "C:\\path with\\trailing\\",
      "\\\\\"",
      "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
  };
  std::vector<std::string> arguments = {"arguments"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  const auto run = selftest::run_program(START_CHILD, arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (const auto& word : words) expected += word + "\n";
  std::string seen = run.out;
  // Text-mode stdout on Windows puts a "\r" before each "\n".
  std::erase(seen, '\r');
  EXPECT_EQ(seen, expected);
}

TEST(Failure, IsNoStdExceptionSoOrdinaryHandlersLetItPass) {
  static_assert(!std::is_base_of_v<std::exception, harness::Failure>);
  const auto raised = selftest::run_capturing([] {
    try {
      harness::fail_with_message("caught nowhere");
    } catch (const std::exception&) {
    }
  });
  EXPECT_TRUE(raised.failed);
  EXPECT_EQ(raised.message, "caught nowhere");
}

}  // namespace
