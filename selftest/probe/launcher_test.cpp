#include "launcher.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "child_result.hpp"
#include "probe/parley_path_override.hpp"
#include "support/raised.hpp"
#include "support/scoped_environ.hpp"

namespace {

// What the child saw: its environment, one entry a line, or its arguments.
std::string child_report(const std::filesystem::path& home, const std::vector<std::string>& args,
                         const probe::EnvironmentPairs& extra, std::vector<std::string> environment) {
  std::optional<platform::Child> child;
  {
    selftest::ScopedEnviron scoped(std::move(environment));
    child.emplace(probe::spawn_parley(home, args, extra));
  }
  auto result = probe::collect_result(*child);
  EXPECT_TRUE(result);
  return result ? result->stdout_bytes : "";
}

TEST(Launcher, ParleyPathIsTheBuildSettingUnchanged) {
  selftest::ScopedParleyPath path("/opt/some tool/./parley");
  EXPECT_EQ(probe::parley_path(), std::filesystem::path("/opt/some tool/./parley"));
}

TEST(Launcher, TheTestsEnvironmentOnTopOfTheInheritedOne) {
  struct Case {
    const char* what;
    std::vector<std::string> inherited;
    std::filesystem::path home;
    probe::EnvironmentPairs extra;
    std::string expected;
  };
  const Case cases[] = {
      {"only the three are added, in order", {"PATH=/usr/bin", "LANG=C"}, "/tmp/h", {},
       "PATH=/usr/bin\nLANG=C\nHOME=/tmp/h\nUSERPROFILE=/tmp/h\nKIV_HOME=/tmp/h/.kiv\n"},
      {"inherited ones are replaced in place", {"HOME=/old", "X=1", "USERPROFILE=/old", "KIV_HOME=/old/.kiv"},
       "/tmp/h", {}, "HOME=/tmp/h\nX=1\nUSERPROFILE=/tmp/h\nKIV_HOME=/tmp/h/.kiv\n"},
      {"an extra KIV_HOME wins", {}, "/tmp/h", {{"KIV_HOME", "/elsewhere"}},
       "HOME=/tmp/h\nUSERPROFILE=/tmp/h\nKIV_HOME=/elsewhere\n"},
      {"of two extras with one name the later wins", {}, "/tmp/h", {{"X", "1"}, {"Y", "y"}, {"X", "2"}},
       "HOME=/tmp/h\nUSERPROFILE=/tmp/h\nKIV_HOME=/tmp/h/.kiv\nX=2\nY=y\n"},
      {"a home ending in / gives one separator", {}, "/tmp/h/", {},
       "HOME=/tmp/h/\nUSERPROFILE=/tmp/h/\nKIV_HOME=/tmp/h/.kiv\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(child_report(c.home, {"env"}, c.extra, c.inherited), c.expected) << c.what;
  }
}

TEST(Launcher, ArgumentsArriveUnchangedAndOnlyTheOutputsArePiped) {
  auto child = probe::spawn_parley("/tmp/h", {"args", "poll", "two words", "--pulse-interval", "10"}, {});
  EXPECT_EQ(child.stdin_pipe(), nullptr);
  auto result = probe::collect_result(child);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_bytes, "poll\ntwo words\n--pulse-interval\n10\n");
  EXPECT_EQ(result->exit_code, 0);
}

TEST(Launcher, AFailedStartFailsTheTestWithItsDescription) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> args;
    probe::EnvironmentPairs extra;
    std::string message;
  };
  const Case cases[] = {
      {"no executable", "/nonexistent/parley", {}, {}, "spawn failed: No such file or directory (os error 2, kind NotFound)"},
      {"NUL in an argument", CHILD_TOOL_PATH, {"a\0b"s}, {}, "spawn failed: argument holds a NUL byte (kind InvalidInput)"},
      {"NUL in a name", CHILD_TOOL_PATH, {}, {{"A\0B"s, "v"}},
       "spawn failed: environment name holds a NUL byte or \"=\" (kind InvalidInput)"},
      {"NUL in a value", CHILD_TOOL_PATH, {}, {{"A", "v\0w"s}}, "spawn failed: environment value holds a NUL byte (kind InvalidInput)"},
  };
  for (const auto& c : cases) {
    selftest::ScopedParleyPath path(c.path);
    const auto raised = selftest::run_capturing([&] { probe::spawn_parley("/tmp/h", c.args, c.extra); });
    EXPECT_TRUE(raised.failed) << c.what;
    EXPECT_EQ(raised.message, c.message) << c.what;
    EXPECT_NE(raised.report.find(c.message), std::string::npos) << c.what;
  }
}

TEST(Launcher, ReleasingTheHandleLeavesTheChildRunning) {
  pid_t pid = -1;
  {
    auto child = probe::spawn_parley("/tmp/h", {"sleep", "60000"}, {});
    pid = child.pid();
  }
  int raw = 0;
  EXPECT_EQ(::waitpid(pid, &raw, WNOHANG), 0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &raw, 0);
}

}  // namespace
