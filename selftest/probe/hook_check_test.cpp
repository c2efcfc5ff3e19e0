/*
 * Checks the payload text on its own, then the whole hook check against a program that reports
 * what it was given. hook_check sets that program's path and behaviour for one call, captures a
 * raised failure, and hands back both the failure and the result. Tests that read the result first
 * assert that nothing was raised, since a failed run leaves it at its initial value.
 */
#include "tandem_probe/hook_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/parley_path_override.hpp"
#include "probe/recording_parley.hpp"
#include "support/raised.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::string_literals;

TEST(HookPayload, IsCompactJsonWithTheIdAsAString) {
  struct Case {
    const char* what;
    std::string id;
    std::string payload;
  };
  // The single byte \xFF becomes the three bytes of U+FFFD. Its literals are split before the b,
  // because a hex escape takes in every hex digit that follows and b is one.
  const Case cases[] = {
      {"ordinary id: the bytes of the plain splice", "3f2a-91c0_x", R"({"session_id":"3f2a-91c0_x"})"},
      {"empty id: 17 bytes", "", R"({"session_id":""})"},
      {"UTF-8 passes unchanged", "s\xC3\xA9\xE2\x82\xAC", "{\"session_id\":\"s\xC3\xA9\xE2\x82\xAC\"}"},
      {"a quote and a backslash cannot break out", R"(a"b\c)", R"({"session_id":"a\"b\\c"})"},
      {"control characters are escaped", "a\nb\x01", R"({"session_id":"a\nb\u0001"})"},
      {"invalid UTF-8 becomes U+FFFD",
       "a\xFF"
       "b",
       "{\"session_id\":\"a\xEF\xBF\xBD"
       "b\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(probe::hook_payload(c.id), c.payload) << c.what;
  // 1 for the opening brace, 12 for the quoted name, 1 for the colon, 2 for the empty string's
  // quotes and 1 for the closing brace.
  EXPECT_EQ(probe::hook_payload("").size(), 17u);
}

// The result has meaning only when raised.failed is false.
struct Outcome {
  selftest::Raised raised;
  probe::HookCheckResult result{};
};

// The recording parley stands in for parley; RECORDING_PARLEY_DOES picks its
// behaviour.
Outcome hook_check(std::string_view id, std::string does = "", std::string parley = RECORDING_PARLEY_PATH) {
  Outcome outcome;
  // Both overrides last until the function returns, so the child is started under them and the
  // next call begins with the old values.
  selftest::ScopedParleyPath path(std::move(parley));
  selftest::ScopedEnv environment("RECORDING_PARLEY_DOES", does);
  outcome.raised = selftest::run_capturing([&] { outcome.result = probe::run_hook_check("/tmp/h", id); });
  return outcome;
}

// The home here must be the one that hook_check passes, or no recorded output would match.
std::string recorded(const std::string& id, const std::string& payload) {
  return selftest::parley_record({"hook-check"}, "/tmp/h", id, payload);
}

TEST(HookCheck, PayloadOnStdinAndTheIdUnchangedInTheEnvironment) {
  struct Case {
    const char* what;
    std::string id;
    std::string payload;
  };
  // The id travels twice, escaped in the JSON on stdin and raw in the environment: a"b\c is sent
  // as a\"b\\c in the payload only.
  const Case cases[] = {
      {"ordinary id", "3f2a-91c0", R"({"session_id":"3f2a-91c0"})"},
      {"empty id", "", R"({"session_id":""})"},
      {"quote and backslash", R"(a"b\c)", R"({"session_id":"a\"b\\c"})"},
  };
  for (const auto& c : cases) {
    const auto outcome = hook_check(c.id);
    ASSERT_FALSE(outcome.raised.failed) << c.what << ": " << outcome.raised.message;
    EXPECT_EQ(outcome.result.output, recorded(c.id, c.payload)) << c.what;
    EXPECT_EQ(outcome.result.exit_code, 0) << c.what;
  }
}

TEST(HookCheck, ANonZeroExitCodeIsReturnedNotRaised) {
  const auto outcome = hook_check("s", "exit-3");
  ASSERT_FALSE(outcome.raised.failed) << outcome.raised.message;
  EXPECT_EQ(outcome.result.exit_code, 3);
  EXPECT_EQ(outcome.result.output, recorded("s", R"({"session_id":"s"})"));
}

TEST(HookCheck, FloodedStderrIsReadAndDropped) {
  // A child that fills an unread stderr pipe blocks in its write and never ends. A full record
  // with exit code 0 shows that the pipe was drained and that none of it got into the output.
  const auto outcome = hook_check("s", "flood-stderr");
  ASSERT_FALSE(outcome.raised.failed) << outcome.raised.message;
  EXPECT_EQ(outcome.result.output, recorded("s", R"({"session_id":"s"})"));
  EXPECT_EQ(outcome.result.exit_code, 0);
}

TEST(HookCheck, OutputIsTextWithInvalidUtf8Replaced) {
  const auto outcome = hook_check("s", "invalid-utf8");
  ASSERT_FALSE(outcome.raised.failed) << outcome.raised.message;
  EXPECT_EQ(outcome.result.output,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(HookCheck, AFailedStartFailsWithItsOwnMessage) {
  struct Case {
    const char* what;
    std::string path;
    std::string id;
    std::string message;
  };
  // The first case uses a program that exists, so only the id can make the start fail. The s
  // suffix keeps the bytes after the NUL, which a plain literal would lose.
  const Case cases[] = {
    {"NUL in the id", RECORDING_PARLEY_PATH, "a\0b"s,
     "spawn hook-check failed: environment value holds a NUL byte (kind InvalidInput)"},
#if defined(_WIN32)
    // Windows and Wine word it differently: the code and the kind decide.
    {"no executable", "C:\\nonexistent\\parley.exe", "s", "(os error 3, kind NotFound)"},
#else
    {"no executable", "/nonexistent/parley", "s",
     "spawn hook-check failed: No such file or directory (os error 2, kind NotFound)"},
#endif
  };
  for (const auto& c : cases) {
    const auto outcome = hook_check(c.id, "", c.path);
    EXPECT_TRUE(outcome.raised.failed) << c.what;
#if defined(_WIN32)
    EXPECT_TRUE(outcome.raised.message.starts_with("spawn hook-check failed: ")) << outcome.raised.message;
    EXPECT_TRUE(outcome.raised.message.ends_with(c.message)) << outcome.raised.message;
#else
    EXPECT_EQ(outcome.raised.message, c.message) << c.what;
#endif
  }
}

}  // namespace
