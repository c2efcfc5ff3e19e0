/*
 * Starts real child processes through the launcher and checks what reaches them: environment,
 * arguments and standard input. Some tests run the child tool, which lists its environment or
 * arguments; others use ScopedParleyPath to put the recording program in its place, which reports
 * a whole command at once. A failed start is captured by run_capturing, so that its message and
 * the line it names can be compared as text.
 */
#include "tandem_probe/launcher.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "tandem_probe/child_result.hpp"
#include "tandem_probe/hook_check.hpp"
#include "probe/parley_path_override.hpp"
#include "probe/recording_parley.hpp"
#include "support/raised.hpp"
#include "support/scoped_env.hpp"
#include "support/scoped_environ.hpp"

namespace {

// What the child saw: its environment, one entry a line, or its arguments.
std::string child_report(const std::filesystem::path& home, const std::vector<std::string>& args,
                         const probe::EnvironmentPairs& extra, std::vector<std::string> environment) {
  // Optional so that the child can outlive the block. The replaced environment is needed only
  // while the child is started, since a process keeps the environment it was given; its output is
  // collected with the test's own environment back in place.
  std::optional<platform::Child> child;
  {
    selftest::ScopedEnviron scoped(std::move(environment));
    child.emplace(probe::spawn_parley(home, args, extra));
  }
  auto result = probe::collect_result(*child);
  // Not ASSERT, which returns without a value and so does not compile in a function that returns a
  // string. The empty string returned on failure then fails the caller's comparison too.
  EXPECT_TRUE(result);
  return result ? result->stdout_bytes : "";
}

TEST(Launcher, ParleyPathIsTheBuildSettingUnchanged) {
  // The space and the ./ are there to notice quoting or normalising: a path with the dot element
  // does not compare equal to one without it.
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
  // The expected text fixes the order as well as the values. A name that is already present keeps
  // its place and a new one goes to the end, so the extras X=1, Y=y, X=2 come out as X=2 and then
  // Y=y.
  const Case cases[] = {
      {"only the three are added, in order",
       {"PATH=/usr/bin", "LANG=C"},
       "/tmp/h",
       {},
       "PATH=/usr/bin\nLANG=C\nHOME=/tmp/h\nUSERPROFILE=/tmp/h\nKIV_HOME=/tmp/h/.kiv\n"},
      {"inherited ones are replaced in place",
       {"HOME=/old", "X=1", "USERPROFILE=/old", "KIV_HOME=/old/.kiv"},
       "/tmp/h",
       {},
       "HOME=/tmp/h\nX=1\nUSERPROFILE=/tmp/h\nKIV_HOME=/tmp/h/.kiv\n"},
      {"an extra KIV_HOME wins",
       {},
       "/tmp/h",
       {{"KIV_HOME", "/elsewhere"}},
       "HOME=/tmp/h\nUSERPROFILE=/tmp/h\nKIV_HOME=/elsewhere\n"},
      {"of two extras with one name the later wins",
       {},
       "/tmp/h",
       {{"X", "1"}, {"Y", "y"}, {"X", "2"}},
       "HOME=/tmp/h\nUSERPROFILE=/tmp/h\nKIV_HOME=/tmp/h/.kiv\nX=2\nY=y\n"},
      {"a home ending in / gives one separator",
       {},
       "/tmp/h/",
       {},
       "HOME=/tmp/h/\nUSERPROFILE=/tmp/h/\nKIV_HOME=/tmp/h/.kiv\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(child_report(c.home, {"env"}, c.extra, c.inherited), c.expected) << c.what;
  }
}

TEST(Launcher, ArgumentsArriveUnchangedAndOnlyTheOutputsArePiped) {
  // The first word, args, tells the tool what to do and is not listed, so five arguments give four
  // lines.
  auto child = probe::spawn_parley("/tmp/h", {"args", "poll", "two words", "--pulse-interval", "10"}, {});
  EXPECT_EQ(child.stdin_pipe(), nullptr);
  auto result = probe::collect_result(child);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_bytes, "poll\ntwo words\n--pulse-interval\n10\n");
  EXPECT_EQ(result->exit_code, 0);
}

TEST(Launcher, TheHomesLayoutAsParleyKeepsIt) {
  // A home with a trailing slash must lead to the same paths as one without it.
  for (const char* home : {"/tmp/h", "/tmp/h/"}) {
    EXPECT_EQ(probe::state_folder(home), std::filesystem::path("/tmp/h/.kiv")) << home;
    EXPECT_EQ(probe::info_path(home, "s1"), std::filesystem::path("/tmp/h/.kiv/parleyroom/s1/info.json")) << home;
  }
}

// What the recording parley saw of a command: its arguments, the test's
// environment and its input.
std::string recorded_output(platform::Child& child) {
  auto result = probe::collect_result(child);
  EXPECT_TRUE(result);
  return result ? result->stdout_bytes : "";
}

TEST(Launcher, EachCommandOfTheScenarioHasItsShape) {
  selftest::ScopedParleyPath path(RECORDING_PARLEY_PATH);
  struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string record;
  };
  // The last argument of parley_record is the expected input. The send case passes RACE_TOKEN_x
  // without a line feed and expects one, so adding it is send_message's part.
  const Case cases[] = {
      {"listener, stdin inherited",
       [] {
         auto child = probe::spawn_parley("/tmp/h", probe::listener_arguments("s1"), {});
         return recorded_output(child);
       },
       selftest::parley_record({"poll", "s1", "listen", "--setup", "--pulse-interval", "10"}, "/tmp/h", {}, {})},
      {"send, the marker and a line feed on stdin",
       [] { return probe::send_message("/tmp/h", "s1", "RACE_TOKEN_x").stdout_bytes; },
       selftest::parley_record({"send", "s1", "racesender"}, "/tmp/h", {}, "RACE_TOKEN_x\n")},
      {"stop, stdin empty",
       [] {
         // stop_command only prepares the command. Starting it is a separate step, whose result is
         // tested here before the child is used.
         auto child = probe::stop_command("/tmp/h", "s1").spawn_for_output();
         EXPECT_TRUE(child);
         return child ? recorded_output(*child) : "";
       },
       selftest::parley_record({"stop", "s1"}, "/tmp/h", {}, "")},
  };
  for (const auto& c : cases) {
    std::string output;
    // run_capturing returns only the failure, so the output comes out through the captured
    // reference.
    const auto raised = selftest::run_capturing([&] { output = c.run(); });
    ASSERT_FALSE(raised.failed) << c.what << ": " << raised.message;
    EXPECT_EQ(output, c.record) << c.what;
  }
}

TEST(Launcher, ASendThatExitsNonZeroIsReturnedNotRaised) {
  selftest::ScopedParleyPath path(RECORDING_PARLEY_PATH);
  selftest::ScopedEnv does("RECORDING_PARLEY_DOES", "exit-3");
  probe::ChildResult result{};
  const auto raised = selftest::run_capturing([&] { result = probe::send_message("/tmp/h", "s1", "m"); });
  ASSERT_FALSE(raised.failed) << raised.message;
  EXPECT_EQ(result.exit_code, 3);
}

// Each piece that runs parley hands the caller's position on: a failed start
// names the line of the step that called it.
TEST(Launcher, AFailedStartNamesTheCallersLine) {
  selftest::ScopedParleyPath path("/nonexistent/parley");
  const std::string description = "No such file or directory (os error 2, kind NotFound)";
  struct Case {
    std::function<void()> step;
    int line;
    std::string message;
  };
  // Each __LINE__ must stay on the same line as its lambda, because the report has to name the
  // line on which the step calls the piece.
  const Case cases[] = {
      {[] { probe::spawn_parley("/tmp/h", {}, {}); }, __LINE__, "spawn failed: " + description},
      {[] { probe::send_message("/tmp/h", "s1", "m"); }, __LINE__, "spawn send failed: " + description},
      {[] { probe::run_hook_check("/tmp/h", "id"); }, __LINE__, "spawn hook-check failed: " + description},
  };
  for (const auto& c : cases) {
    const auto raised = selftest::run_capturing(c.step);
    EXPECT_TRUE(raised.failed) << c.message;
    EXPECT_EQ(raised.message, c.message);
    EXPECT_NE(raised.report.find("launcher_test.cpp:" + std::to_string(c.line) + ":"), std::string::npos)
        << raised.report;
  }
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
  // The NUL cases run a tool that exists, so only the text can stop the start. Passed on as a C
  // string, a\0b would reach the child as a, which is why an error is expected instead.
  const Case cases[] = {
      {"no executable",
       "/nonexistent/parley",
       {},
       {},
       "spawn failed: No such file or directory (os error 2, kind NotFound)"},
      {"NUL in an argument",
       CHILD_TOOL_PATH,
       {"a\0b"s},
       {},
       "spawn failed: argument holds a NUL byte (kind InvalidInput)"},
      {"NUL in a name",
       CHILD_TOOL_PATH,
       {},
       {{"A\0B"s, "v"}},
       "spawn failed: environment name holds a NUL byte or \"=\" (kind InvalidInput)"},
      {"NUL in a value",
       CHILD_TOOL_PATH,
       {},
       {{"A", "v\0w"s}},
       "spawn failed: environment value holds a NUL byte (kind InvalidInput)"},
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
  // With WNOHANG, waitpid gives 0 while the child still runs, its pid if it has ended, and -1 if
  // it has already been waited for. The kill and the blocking wait that follow are the test's own
  // clean-up, since releasing the handle does not end the child.
  EXPECT_EQ(::waitpid(pid, &raw, WNOHANG), 0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &raw, 0);
}

}  // namespace
