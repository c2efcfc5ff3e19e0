/*
 * Runs a helper program in its various modes and checks what collect_result makes of it: both
 * outputs, the exit code, input delivered over stdin, and the two ways of failing. A failed wait
 * comes back as an error value, whereas a failed write raises a test failure, which run_capturing
 * catches for inspection. The POSIX tests arrange the child's state by process id before
 * collecting, so their order of calls matters.
 */
#include "tandem_probe/child_result.hpp"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <csignal>

#include "harness/failure.hpp"
#include "support/raised.hpp"

namespace {

// Builds the command without starting it, so a caller can still set a stream mode before spawning.
platform::Command tool(std::initializer_list<const char*> args) {
  platform::Command command(CHILD_TOOL_PATH);
  for (const char* value : args) command.arg(value);
  return command;
}

TEST(ChildResult, GivesBothOutputsAndTheExitCode) {
  struct Case {
    platform::Command command;
    std::int32_t exit_code;
    std::string out, err;
  };
  // Both flood outputs exceed the 64 KiB that a Linux pipe holds by default, so reading one stream
  // to its end before the other could leave the child blocked. A child ended by a signal has no
  // exit code and is reported as -1.
  Case cases[] = {
    {tool({"flood", "70000", "300000"}), 0, std::string(70000, 'o'), std::string(300000, 'e')},
    {tool({"exit", "3"}), 3, "", ""},
#if defined(_WIN32)
    // Every end has a code there, taken bit for bit.
    {tool({"exit", "0xFFFFFFFF"}), -1, "", ""},
    {tool({"exit", "0xC0000005"}), static_cast<std::int32_t>(0xC0000005u), "", ""},
#else
    {tool({"kill-self"}), -1, "", ""},
#endif
  };
  for (auto& c : cases) {
    auto child = c.command.spawn_for_output();
    ASSERT_TRUE(child);
    auto result = probe::collect_result(*child);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exit_code, c.exit_code);
    EXPECT_EQ(result->stdout_bytes, c.out);
    EXPECT_EQ(result->stderr_bytes, c.err);
  }
}

// POSIX alone; selftest/probe/CMakeLists.txt says why Windows leaves it out.
#if !defined(_WIN32)
TEST(ChildResult, AFailedWaitComesBackForTheCallerToReport) {
  auto child = tool({"exit", "0"}).spawn_for_output();
  ASSERT_TRUE(child);
  int raw = 0;
  // Takes the exit status away, so the wait inside collect_result finds no such child and fails
  // with ECHILD.
  ASSERT_EQ(::waitpid(child->pid(), &raw, 0), child->pid());  // reaped behind the handle's back

  platform::Expected<probe::ChildResult> result =
      platform::unexpected(platform::Error::custom(platform::ErrorKind::Other, ""));
  // Captures any raised failure while the returned value goes to the outer variable, so the test
  // can tell an error handed back from one reported on the spot.
  const auto raised = selftest::run_capturing([&] { result = probe::collect_result(*child); });
  EXPECT_FALSE(raised.failed);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_code(), ECHILD);
}
#endif

TEST(ChildResult, TheInputReachesTheChildBeforeItsStdinCloses) {
  // Stdin has to be piped for the text passed to collect_result to have somewhere to go.
  auto child = tool({"echo"}).stdin_mode(platform::StreamMode::Piped).spawn_for_output();
  ASSERT_TRUE(child);
  auto result = probe::collect_result(*child, "to the end\n");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_bytes, "to the end\n");
  EXPECT_EQ(result->stderr_bytes, "done");
}

#if !defined(_WIN32)
// A failed write fails at once: with the caller's message when it has one,
// else with the standard text. POSIX alone (see CMakeLists.txt).
TEST(ChildResult, AFailedWriteFailsWithTheCallersMessageOrTheStandardText) {
  // With the default action, writing to a pipe without a reader would kill the test process;
  // ignored, the signal gives way to an EPIPE error from the write.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const std::string description = "Broken pipe (os error 32, kind BrokenPipe)";
  struct Case {
    std::optional<std::string_view> write_failed;
    std::string message;
  };
  const Case cases[] = {
      {"write to deliver stdin failed", "write to deliver stdin failed: " + description},
      {std::nullopt, std::string(harness::kUnexpectedErrorText) + ": " + description},
  };
  for (const auto& c : cases) {
    auto child = tool({"close-stdin"}).stdin_mode(platform::StreamMode::Piped).spawn_for_output();
    ASSERT_TRUE(child);
    siginfo_t info{};
    // Waits until the child has exited, so its end of the stdin pipe is surely closed before the
    // write. WNOWAIT leaves the status in place for the later wait to reap.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child->pid()), &info, WEXITED | WNOWAIT), 0);
    const auto raised = selftest::run_capturing([&] { (void)probe::collect_result(*child, "late", c.write_failed); });
    EXPECT_TRUE(raised.failed) << c.message;
    EXPECT_EQ(raised.message, c.message);
    (void)child->wait();
  }
  // The disposition belongs to the whole process, so tests that run later would inherit the
  // ignored signal.
  std::signal(SIGPIPE, previous);
}
#endif

}  // namespace
