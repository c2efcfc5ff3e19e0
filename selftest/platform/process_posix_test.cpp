/*
 * Starts the child tool from a process that has first been put into an unusual state: a replaced
 * environment, a pipe that exec would pass on, closed standard streams, or a blocked signal. The
 * state must hold at the moment of the start, so each test sets it up before spawning. The child
 * then reports what it received, and that text is compared exactly.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "process_support.hpp"
#include "support/scoped_environ.hpp"

// The process layer's behaviour that exists on POSIX alone: duplicated
// environment names, descriptor numbers and signals.

namespace {

using platform::Child;
using platform::ErrorKind;
using platform::StreamMode;
using selftest::finish;
using selftest::Finished;
using selftest::run;
using selftest::tool;

TEST(ProcessEnvironment, EachNameOnceWithSetEntriesInPlaceOrAppended) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Pairs sets;
    std::string expected;
  };
  // In the fourth case A is inherited, so its new value stays in first position. Z is new, so it
  // is appended once, with the later value 2.
  const Case cases[] = {
      {"inherited, first duplicate kept", {}, "A=1\nDUP=first\nAB=2\n"},
      {"replaces a duplicated name in place", {{"DUP", "x"}}, "A=1\nDUP=x\nAB=2\n"},
      {"new names appended in order", {{"Z", "1"}, {"Y", "2"}}, "A=1\nDUP=first\nAB=2\nZ=1\nY=2\n"},
      {"later set of one name wins", {{"Z", "1"}, {"Z", "2"}, {"A", "3"}}, "A=3\nDUP=first\nAB=2\nZ=2\n"},
      {"names compare exactly", {{"a", "lower"}, {"AB2", "x"}}, "A=1\nDUP=first\nAB=2\na=lower\nAB2=x\n"},
      {"empty value", {{"AB", ""}}, "A=1\nDUP=first\nAB=\n"},
  };
  for (const auto& c : cases) {
    auto command = tool({"env"});
    for (const auto& [name, value] : c.sets) command.env(name, value);
    // The result outlives the replaced environment, so it is declared out here with a placeholder
    // error that the spawn below overwrites.
    platform::Expected<Child> child = platform::unexpected(platform::Error::custom(ErrorKind::Other, "unset"));
    {
      selftest::ScopedEnviron environment({"A=1", "DUP=first", "AB=2", "DUP=second"});
      child = command.spawn_for_output();
    }
    ASSERT_TRUE(child) << c.what << ": " << child.error().description();
    EXPECT_EQ(finish(*child).out, c.expected) << c.what;
  }
}

TEST(ProcessStreams, ChildSeesNoDescriptorAboveTheStandardStreams) {
  int leaky[2];
  ASSERT_EQ(::pipe(leaky), 0);  // deliberately without close-on-exec
  // Both pipe ends stay open until the child has run to its end. Closing them earlier would leave
  // nothing for the child to inherit.
  const auto done = run(tool({"fds"}));
  ::close(leaky[0]);
  ::close(leaky[1]);
  // A failed start gives an empty string too, but run has then already recorded a failure of its
  // own.
  EXPECT_EQ(done.out, "");
}

TEST(ProcessStreams, PipesWorkWhileThisProcessHasStandardStreamsClosed) {
  // Pipes made now take the free low numbers; the child must still get
  // each end on the right stream.
  struct Case {
    std::vector<int> closed;
    StreamMode in, out;
    std::string expected_out;
  };
  const Case cases[] = {
      {{0}, StreamMode::Piped, StreamMode::Piped, "ping"},   {{1}, StreamMode::Piped, StreamMode::Piped, "ping"},
      {{2}, StreamMode::Piped, StreamMode::Piped, "ping"},   {{0, 1, 2}, StreamMode::Piped, StreamMode::Piped, "ping"},
      {{0, 1, 2}, StreamMode::Empty, StreamMode::Empty, ""},
  };
  for (const auto& c : cases) {
    // Pairs of the standard descriptor's number and its copy, used to put each one back.
    std::vector<std::pair<int, int>> saved;
    for (int fd : c.closed) {
      // The copy gets a number of at least 10, so it cannot land on a low number freed by an
      // earlier round. With 0 already closed, a plain dup of 1 would take 0. Close-on-exec keeps
      // the copies out of the child.
      saved.emplace_back(fd, ::fcntl(fd, F_DUPFD_CLOEXEC, 10));
      ::close(fd);
    }
    auto child = tool({"echo"}).stdin_mode(c.in).stdout_mode(c.out).stderr_mode(StreamMode::Piped).spawn();
    // Stays empty if the start failed, which is why child is asserted below before this is
    // dereferenced.
    std::optional<platform::Expected<platform::RunOutput, platform::RunError>> run;
    if (child) run.emplace(child->run_to_completion(c.in == StreamMode::Piped ? "ping" : ""));
    // Restore before asserting: the test's own output goes through them.
    for (auto [fd, copy] : saved) {
      ::dup2(copy, fd);
      ::close(copy);
    }
    const std::string what = std::to_string(c.closed.size()) + " closed from fd " + std::to_string(c.closed[0]) +
                             ", stdin " + (c.in == StreamMode::Piped ? "piped" : "empty");
    ASSERT_TRUE(child) << what << ": " << child.error().description();
    ASSERT_TRUE(*run) << what << ": " << run->error().error.description();
    EXPECT_EQ((*run)->stdout_bytes, c.expected_out) << what;
    EXPECT_EQ((*run)->stderr_bytes, "done") << what;
  }
}

TEST(ProcessStart, ChildStartsWithDefaultSigpipeAndNothingBlocked) {
  // An ignored signal and a blocked mask both survive exec, so the child sees the defaults only if
  // the start resets them.
  selftest::IgnoredSigpipe ignored;
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t previous;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  const auto done = run(tool({"signals"}));
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(done.out, "sigpipe=default mask=empty");
}

}  // namespace
