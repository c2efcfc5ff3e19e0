#include "tandem_probe/reaped_child.hpp"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "support/windows.hpp"
#else
#include <signal.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "support/scoped_env.hpp"

#if defined(_WIN32)

namespace {

// The holder's release on Windows; the signal cases below are POSIX alone.
TEST(ReapedChildRelease, ARunningChildHasEndedOnceTheHolderIsReleased) {
  std::optional<selftest::windows::ProcessById> watched;
  {
    auto started = platform::Command(CHILD_TOOL_PATH).arg("sleep").arg("60000").spawn();
    ASSERT_TRUE(started) << started.error().description();
    probe::ReapedChild child(std::move(*started));
    watched.emplace(child->pid());
    ASSERT_TRUE(watched->found());
  }
  // Waited for already: it has ended by the time the release returns.
  EXPECT_TRUE(watched->ended_within(0));
}

}  // namespace

#else

namespace {

platform::Child start(const char* program, std::vector<std::string> args = {}) {
  platform::Command command(program);
  for (auto& arg : args) command.arg(std::move(arg));
  auto child = command.spawn();
  EXPECT_TRUE(child) << child.error().description();
  return std::move(*child);
}

// Until the child has ended, leaving it unreaped.
void await_end(platform::Child& child) {
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
}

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

// kill_log.cpp notes every signal this program sends in the file KILL_LOG
// names, as "pid signal" lines.
class ReapedChildRelease : public testing::Test {
 protected:
  std::string signalled() const {
    std::ifstream in(kills_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool signalled(int pid) const {
    return ("\n" + signalled()).find("\n" + std::to_string(pid) + " ") != std::string::npos;
  }

 private:
  platform::TempDir scratch_ = platform::TempDir::create().value();
  std::filesystem::path kills_ = scratch_.path() / "kills";
  selftest::ScopedEnv log_{"KILL_LOG", kills_.string()};
};

TEST_F(ReapedChildRelease, AChildThatHasNotBeenReapedIsGoneOnceTheHolderIsReleased) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    void (*before)(platform::Child&);
  };
  const Case cases[] = {
      {"still running", "/bin/sleep", {"60"}, [](platform::Child&) {}},
      {"ended, not yet reaped", "/bin/true", {}, await_end},
  };
  for (const auto& c : cases) {
    int pid = 0;
    {
      probe::ReapedChild child(start(c.program, c.args));
      pid = child->pid();
      c.before(child.get());
    }
    // Killed and reaped: the pid is no child of ours any more.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << c.what;
    EXPECT_EQ(errno, ECHILD) << c.what;
    EXPECT_NE(signalled().find(std::to_string(pid) + " " + std::to_string(SIGKILL) + "\n"), std::string::npos)
        << c.what << ": " << signalled();
  }
}

// Once a wait has reaped the child, or has found it gone (ECHILD), its pid
// may name any process by now: the release signals nothing.
TEST_F(ReapedChildRelease, AReapedChildIsNotSignalled) {
  struct Case {
    const char* what;
    bool sigchld_ignored;
    std::function<void(platform::Child&)> wait;
  };
  const Case cases[] = {
      {"reaped by a wait", false, [](platform::Child& child) { ASSERT_TRUE(child.wait()); }},
      {"reaped by a try_wait", false,
       [](platform::Child& child) {
         await_end(child);
         auto status = child.try_wait();
         ASSERT_TRUE(status && status->has_value());
       }},
      {"a wait found it gone", true,
       [](platform::Child& child) {
         auto status = child.wait();
         ASSERT_FALSE(status);
         EXPECT_EQ(status.error().os_code(), ECHILD);
       }},
      {"a try_wait found it gone", true,
       [](platform::Child& child) {
         for (;;) {
           auto status = child.try_wait();
           if (!status) {
             EXPECT_EQ(status.error().os_code(), ECHILD);
             return;
           }
           ASSERT_FALSE(status->has_value()) << "reaped by the system, never by us";
         }
       }},
  };
  for (const auto& c : cases) {
    int pid = 0;
    {
      std::optional<IgnoredSigchld> ignored;
      if (c.sigchld_ignored) ignored.emplace();
      probe::ReapedChild child(start("/bin/true"));
      pid = child->pid();
      c.wait(child.get());
    }
    EXPECT_FALSE(signalled(pid)) << c.what << ": " << signalled();
  }
}

}  // namespace

#endif
