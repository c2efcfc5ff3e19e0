#include "child_result.hpp"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "support/raised.hpp"

namespace {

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
  ASSERT_EQ(::waitpid(child->pid(), &raw, 0), child->pid());  // reaped behind the handle's back

  platform::Expected<probe::ChildResult> result = platform::unexpected(platform::Error::custom(platform::ErrorKind::Other, ""));
  const auto raised = selftest::run_capturing([&] { result = probe::collect_result(*child); });
  EXPECT_FALSE(raised.failed);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_code(), ECHILD);
}
#endif

}  // namespace
