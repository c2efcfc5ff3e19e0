#include "reaped_child.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

namespace {

platform::Child start_sleeper() {
  auto child = platform::Command("/bin/sleep").arg("60").spawn();
  EXPECT_TRUE(child) << child.error().description();
  return std::move(*child);
}

TEST(ReapedChild, ReleaseKillsAndReapsARunningChild) {
  int pid = 0;
  {
    probe::ReapedChild child(start_sleeper());
    pid = child->pid();
  }
  // Reaped already: the pid is no child of ours any more.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ReapedChild, ReleaseAfterTheWaitLeavesTheResultAlone) {
  probe::ReapedChild child(start_sleeper());
  ASSERT_TRUE(child->kill());
  const auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL);
  // Released at the end of the test; a reaped pid is never signalled again,
  // which the process layer's kill tests check.
}

}  // namespace
