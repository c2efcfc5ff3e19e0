#include "reaped_child.hpp"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "support/windows.hpp"
#else
#include <signal.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/temp_dir.hpp"
#include "support/scoped_env.hpp"

namespace {

#if defined(_WIN32)
platform::Child start_sleeper() {
  auto child = platform::Command(CHILD_TOOL_PATH).arg("sleep").arg("60000").spawn();
  EXPECT_TRUE(child) << child.error().description();
  return std::move(*child);
}
#else
platform::Child start_sleeper() {
  auto child = platform::Command("/bin/sleep").arg("60").spawn();
  EXPECT_TRUE(child) << child.error().description();
  return std::move(*child);
}
#endif

TEST(ReapedChild, ReleaseKillsAndReapsARunningChild) {
#if defined(_WIN32)
  std::optional<selftest::windows::ProcessById> watched;
  {
    probe::ReapedChild child(start_sleeper());
    watched.emplace(child->pid());
    ASSERT_TRUE(watched->found());
  }
  // Waited for already: it has ended by the time the release returns.
  EXPECT_TRUE(watched->ended_within(0));
#else
  int pid = 0;
  {
    probe::ReapedChild child(start_sleeper());
    pid = child->pid();
  }
  // Reaped already: the pid is no child of ours any more.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
#endif
}

TEST(ReapedChild, ReleaseAfterTheWaitLeavesTheResultAlone) {
  probe::ReapedChild child(start_sleeper());
  ASSERT_TRUE(child->kill());
  const auto status = child->wait();
  ASSERT_TRUE(status);
#if defined(_WIN32)
  EXPECT_EQ(status->code, 1);  // what a kill ends it with there
#else
  EXPECT_EQ(status->signal, SIGKILL);
#endif
  // Released at the end of the test; a reaped pid is never signalled again,
  // which the process layer's kill tests check.
}

// POSIX alone; selftest/probe/CMakeLists.txt says why Windows leaves it out.
#if !defined(_WIN32)
// SIGCHLD ignored for a scope: the system reaps every child that ends.
class IgnoredSigchld {
 public:
  IgnoredSigchld() : previous_(std::signal(SIGCHLD, SIG_IGN)) {}
  IgnoredSigchld(const IgnoredSigchld&) = delete;
  IgnoredSigchld& operator=(const IgnoredSigchld&) = delete;
  ~IgnoredSigchld() { std::signal(SIGCHLD, previous_); }

 private:
  void (*previous_)(int);
};

// A wait that finds the child gone (ECHILD) leaves a pid that may name any
// process by now: neither the handle nor its release signals it again
// (kill_log.cpp notes every signal this program sends).
TEST(ReapedChild, AfterAWaitFoundTheChildGoneNothingSignalsItsPid) {
  auto scratch = platform::TempDir::create();
  ASSERT_TRUE(scratch);
  const auto kills = scratch->path() / "kills";
  selftest::ScopedEnv log("KILL_LOG", kills.string());
  const auto noted = [&kills] {
    std::ifstream in(kills);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // The log works: a running child gets its SIGKILL.
  int running = 0;
  {
    probe::ReapedChild child(start_sleeper());
    running = child->pid();
  }
  ASSERT_EQ(noted(), std::to_string(running) + " " + std::to_string(SIGKILL) + "\n");

  for (const bool blocking : {true, false}) {
    SCOPED_TRACE(blocking ? "wait" : "try_wait");
    int pid = 0;
    {
      IgnoredSigchld ignored;
      auto started = platform::Command("/bin/true").spawn();
      ASSERT_TRUE(started) << started.error().description();
      probe::ReapedChild child(std::move(*started));
      pid = child->pid();

      platform::Error failure = platform::Error::custom(platform::ErrorKind::Other, "no wait ran");
      if (blocking) {
        auto status = child->wait();
        ASSERT_FALSE(status);
        failure = status.error();
      } else {
        for (;;) {
          auto status = child->try_wait();
          if (!status) {
            failure = status.error();
            break;
          }
          ASSERT_FALSE(status->has_value()) << "reaped by the system, never by us";
        }
      }
      EXPECT_EQ(failure.os_code(), ECHILD) << failure.description();
      EXPECT_TRUE(child->kill());
      auto again = child->wait();
      ASSERT_FALSE(again);
      EXPECT_EQ(again.error().os_code(), ECHILD);
    }
    EXPECT_EQ(noted().find("\n" + std::to_string(pid) + " "), std::string::npos) << noted();
  }
}
#endif

}  // namespace
