#include "platform/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "support/scoped_environ.hpp"

namespace {

using platform::Child;
using platform::Command;
using platform::ErrorKind;
using platform::StreamMode;

const std::filesystem::path kTool = CHILD_TOOL_PATH;

Command tool(std::vector<std::string> args) {
  Command command(kTool);
  for (auto& value : args) command.arg(std::move(value));
  return command;
}

struct Finished {
  platform::ExitStatus status;
  std::string out;
  std::string err;
};

Finished finish(Child& child, std::string_view input = {}) {
  auto done = child.run_to_completion(input);
  if (!done) {
    ADD_FAILURE() << "step " << static_cast<int>(done.error().step) << ": " << done.error().error.description();
    return {};
  }
  return {done->status, done->stdout_bytes, done->stderr_bytes};
}

Finished run(const Command& command) {
  auto child = command.spawn_for_output();
  if (!child) {
    ADD_FAILURE() << child.error().description();
    return {};
  }
  return finish(*child);
}

std::set<int> open_fds() {
  std::set<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) fds.insert(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  return fds;
}

bool has_unreaped_child() {
  int raw = 0;
  return ::waitpid(-1, &raw, WNOHANG) != -1 || errno != ECHILD;
}

// A write to a pipe nobody reads fails with EPIPE instead of ending us, as the
// harness's start routine arranges for the probe.
class IgnoredSigpipe {
 public:
  IgnoredSigpipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  ~IgnoredSigpipe() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int);
};

TEST(ProcessStart, ArgumentsArriveOneByOneUnchanged) {
  const auto done = run(tool({"args", "plain", "with spaces", "", "tab\there", "\xC3\xBC"}));
  EXPECT_EQ(done.out, "plain\nwith spaces\n\ntab\there\n\xC3\xBC\n");
  EXPECT_EQ(platform::exit_code(done.status), 0);
}

TEST(ProcessStart, RefusesWhatCannotReachTheChildBeforeStartingAnything) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    Command command;
  };
  std::vector<Case> cases;
  cases.push_back({"relative program", Command("child_tool").arg("args")});
  cases.push_back({"NUL in argument", tool({"args", "a\0b"s})});
  cases.push_back({"NUL in name", tool({"args"}).env("A\0B"s, "v")});
  cases.push_back({"= in name", tool({"args"}).env("A=B", "v")});
  cases.push_back({"NUL in value", tool({"args"}).env("NAME", "v\0w"s)});

  const auto fds_before = open_fds();
  for (auto& [what, command] : cases) {
    command.stdin_mode(StreamMode::Piped).stdout_mode(StreamMode::Piped).stderr_mode(StreamMode::Piped);
    auto child = command.spawn();
    ASSERT_FALSE(child) << what;
    EXPECT_EQ(child.error().kind(), ErrorKind::InvalidInput) << what;
    EXPECT_FALSE(child.error().os_code()) << what;
    EXPECT_EQ(open_fds(), fds_before) << what;
    EXPECT_FALSE(has_unreaped_child()) << what;
  }
}

TEST(ProcessStart, FailureOfTheStartItselfLeavesNoProcessAndNoPipe) {
  struct Case {
    std::filesystem::path program;
    ErrorKind kind;
    std::string description;
  };
  const Case cases[] = {
      {"/nonexistent/parley", ErrorKind::NotFound, "No such file or directory (os error 2, kind NotFound)"},
      {"/dev/null", ErrorKind::PermissionDenied, "Permission denied (os error 13, kind PermissionDenied)"},
      {"/", ErrorKind::PermissionDenied, "Permission denied (os error 13, kind PermissionDenied)"},
  };
  const auto fds_before = open_fds();
  for (const auto& c : cases) {
    auto child = Command(c.program)
                     .stdin_mode(StreamMode::Piped)
                     .stdout_mode(StreamMode::Piped)
                     .stderr_mode(StreamMode::Piped)
                     .spawn();
    ASSERT_FALSE(child) << c.program;
    EXPECT_EQ(child.error().kind(), c.kind) << c.program;
    EXPECT_EQ(child.error().description(), c.description) << c.program;
    EXPECT_EQ(open_fds(), fds_before) << c.program;
    EXPECT_FALSE(has_unreaped_child()) << c.program;
  }
}

TEST(ProcessEnvironment, EachNameOnceWithSetEntriesInPlaceOrAppended) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Pairs sets;
    std::string expected;
  };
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
    platform::Expected<Child> child = platform::unexpected(platform::Error::custom(ErrorKind::Other, "unset"));
    {
      selftest::ScopedEnviron environment({"A=1", "DUP=first", "AB=2", "DUP=second"});
      child = command.spawn_for_output();
    }
    ASSERT_TRUE(child) << c.what << ": " << child.error().description();
    EXPECT_EQ(finish(*child).out, c.expected) << c.what;
  }
}

TEST(ProcessStreams, ModesDecideWhichEndsTheChildHolds) {
  struct Case {
    const char* what;
    bool for_output;
    std::optional<StreamMode> in, out, err;
    bool has_in, has_out, has_err;
  };
  const Case cases[] = {
      {"started: unset is inherited", false, {}, {}, {}, false, false, false},
      {"run to completion: stdout and stderr piped", true, {}, {}, {}, false, true, true},
      {"all piped", false, StreamMode::Piped, StreamMode::Piped, StreamMode::Piped, true, true, true},
      {"empty holds no end", true, StreamMode::Empty, StreamMode::Empty, StreamMode::Piped, false, false, true},
  };
  for (const auto& c : cases) {
    auto command = tool({"exit", "0"});
    if (c.in) command.stdin_mode(*c.in);
    if (c.out) command.stdout_mode(*c.out);
    if (c.err) command.stderr_mode(*c.err);
    auto child = c.for_output ? command.spawn_for_output() : command.spawn();
    ASSERT_TRUE(child) << c.what;
    EXPECT_EQ(child->stdin_pipe() != nullptr, c.has_in) << c.what;
    EXPECT_EQ(child->take_stdout().has_value(), c.has_out) << c.what;
    EXPECT_EQ(child->take_stderr().has_value(), c.has_err) << c.what;
    EXPECT_FALSE(child->take_stdout().has_value()) << c.what << ": taken twice";
    ASSERT_TRUE(child->wait());
  }
}

TEST(ProcessStreams, EmptyStdinReadsAsEndAndEmptyOutputDiscards) {
  const auto done = run(tool({"echo"}).stdout_mode(StreamMode::Empty));
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "done");
  EXPECT_EQ(platform::exit_code(done.status), 0);
}

TEST(ProcessStreams, ChildSeesNoDescriptorAboveTheStandardStreams) {
  int leaky[2];
  ASSERT_EQ(::pipe(leaky), 0);  // deliberately without close-on-exec
  const auto done = run(tool({"fds"}));
  ::close(leaky[0]);
  ::close(leaky[1]);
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
      {{0}, StreamMode::Piped, StreamMode::Piped, "ping"},
      {{1}, StreamMode::Piped, StreamMode::Piped, "ping"},
      {{2}, StreamMode::Piped, StreamMode::Piped, "ping"},
      {{0, 1, 2}, StreamMode::Piped, StreamMode::Piped, "ping"},
      {{0, 1, 2}, StreamMode::Empty, StreamMode::Empty, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, int>> saved;
    for (int fd : c.closed) {
      saved.emplace_back(fd, ::fcntl(fd, F_DUPFD_CLOEXEC, 10));
      ::close(fd);
    }
    auto child = tool({"echo"}).stdin_mode(c.in).stdout_mode(c.out).stderr_mode(StreamMode::Piped).spawn();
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
  IgnoredSigpipe ignored;
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t previous;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  const auto done = run(tool({"signals"}));
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(done.out, "sigpipe=default mask=empty");
}

TEST(ProcessCollect, ReadsBothOutputsAtOnceWithoutDeadlock) {
  struct Case {
    std::size_t out, err;
  };
  const Case cases[] = {{1 << 20, 1 << 20}, {100, 3 << 20}, {3 << 20, 0}, {0, 0}};
  for (const auto& c : cases) {
    const auto done = run(tool({"flood", std::to_string(c.out), std::to_string(c.err)}));
    EXPECT_EQ(done.out, std::string(c.out, 'o'));
    EXPECT_EQ(done.err, std::string(c.err, 'e'));
  }
}

TEST(ProcessCollect, WritesMoreThanAPipeHoldsAndClosesStdinBeforeReading) {
  std::string input;
  for (int i = 0; input.size() < (1u << 20); ++i) input += std::to_string(i) + ",";
  auto child = tool({"echo"}).stdin_mode(StreamMode::Piped).spawn_for_output();
  ASSERT_TRUE(child);
  // The child answers only once it sees the end of its input.
  const auto done = finish(*child, input);
  EXPECT_EQ(done.out, input);
  EXPECT_EQ(child->stdin_pipe(), nullptr);
}

TEST(ProcessCollect, WriteToAChildThatClosedItsStdinFailsWithBrokenPipe) {
  IgnoredSigpipe ignored;
  auto child = tool({"close-stdin"}).stdin_mode(StreamMode::Piped).stdout_mode(StreamMode::Piped).spawn();
  ASSERT_TRUE(child);
  auto out = child->take_stdout();
  ASSERT_TRUE(out);
  std::string said;
  char buffer[64];
  while (said.find('\n') == std::string::npos) {
    auto got = platform::read_some(*out, buffer);
    ASSERT_TRUE(got && *got > 0);
    said.append(buffer, *got);
  }
  ASSERT_EQ(said, "closed\n");

  auto written = platform::write_all(*child->stdin_pipe(), "too late");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(written.error().os_code(), EPIPE);
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(platform::exit_code(*status), 0);
}

// Until the child has ended, leaving it unreaped.
void await_end(const Child& child) {
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
}

TEST(ProcessCollect, ARunToCompletionNamesTheStepThatFailed) {
  IgnoredSigpipe ignored;
  struct Case {
    const char* what;
    Command command;
    std::string input;
    void (*before)(Child&);
    platform::RunStep step;
    ErrorKind kind;
  };
  Case cases[] = {
      {"input without a stdin pipe", tool({"exit", "0"}), "x", [](Child&) {}, platform::RunStep::WriteInput,
       ErrorKind::InvalidInput},
      {"input to a child that has closed its stdin", tool({"close-stdin"}).stdin_mode(StreamMode::Piped), "x",
       [](Child& child) { await_end(child); }, platform::RunStep::WriteInput, ErrorKind::BrokenPipe},
      {"a child reaped behind the handle's back", tool({"exit", "0"}), "",
       [](Child& child) { ASSERT_EQ(::waitpid(child.pid(), nullptr, 0), child.pid()); }, platform::RunStep::Wait,
       ErrorKind::Other},
  };
  for (auto& c : cases) {
    auto child = c.command.spawn_for_output();
    ASSERT_TRUE(child) << c.what;
    c.before(*child);
    auto run = child->run_to_completion(c.input);
    ASSERT_FALSE(run) << c.what;
    EXPECT_EQ(run.error().step, c.step) << c.what;
    EXPECT_EQ(run.error().error.kind(), c.kind) << c.what << ": " << run.error().error.description();
    (void)child->wait();
  }
}

TEST(ProcessStreams, StdoutToAFileThatMustExist) {
  auto scratch = platform::TempDir::create();
  ASSERT_TRUE(scratch);
  const auto file = scratch->path() / "out";
  std::ofstream{file};
  auto child = tool({"echo"}).stdin_mode(StreamMode::Piped).stdout_file(file).spawn_for_output();
  ASSERT_TRUE(child);
  const auto done = finish(*child, "ping");
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "done");
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ping");

  auto missing = tool({"echo"}).stdout_file(scratch->path() / "missing").spawn_for_output();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
}

TEST(ProcessCollect, AnotherChildDoesNotHoldTheFirstOnesPipe) {
  auto first = tool({"sleep", "50"}).stdout_mode(StreamMode::Piped).spawn();
  ASSERT_TRUE(first);
  auto second = tool({"sleep", "60000"}).stdout_mode(StreamMode::Piped).spawn();
  ASSERT_TRUE(second);

  auto first_out = first->take_stdout();
  char buffer[16];
  auto got = platform::read_some(*first_out, buffer);  // ends when the first child does
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 0u);
  auto second_state = second->try_wait();
  ASSERT_TRUE(second_state);
  EXPECT_FALSE(*second_state) << "the end of output waited for the second child";

  ASSERT_TRUE(second->kill());
  ASSERT_TRUE(second->wait());
  ASSERT_TRUE(first->wait());
}

TEST(ProcessWait, TryWaitBeforeAndAfterTheEnd) {
  auto child = tool({"echo"}).stdin_mode(StreamMode::Piped).stderr_mode(StreamMode::Empty).spawn();
  ASSERT_TRUE(child);
  auto running = child->try_wait();
  ASSERT_TRUE(running);
  EXPECT_FALSE(*running);

  child->take_stdin();  // the child ends at the end of its input
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  auto ended = child->try_wait();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(*ended);
  EXPECT_EQ((*ended)->code, 0);
}

TEST(ProcessWait, ExitCodes) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> code;
    std::optional<int> signal;
    std::int32_t exit_code;
  };
  const Case cases[] = {
      {{"exit", "0"}, 0, {}, 0},
      {{"exit", "3"}, 3, {}, 3},
      {{"exit", "255"}, 255, {}, 255},
      {{"kill-self"}, {}, SIGKILL, -1},
  };
  for (const auto& c : cases) {
    const auto done = run(tool(c.args));
    EXPECT_EQ(done.status.code, c.code) << c.args[0];
    EXPECT_EQ(done.status.signal, c.signal) << c.args[0];
    EXPECT_EQ(platform::exit_code(done.status), c.exit_code) << c.args[0];
  }
}

TEST(ProcessKill, EndsARunningChildBySignal) {
  auto child = tool({"sleep", "60000"}).spawn();
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->kill());
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_EQ(platform::exit_code(*status), -1);
}

TEST(ProcessKill, AChildThatAlreadyEndedIsNoError) {
  // Ended but not yet reaped: the signal reaches a zombie and changes nothing.
  auto zombie = tool({"exit", "0"}).spawn();
  ASSERT_TRUE(zombie);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie->pid()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_TRUE(zombie->kill());
  auto status = zombie->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);

  // Reaped: the pid is never signalled again and the status stays.
  EXPECT_TRUE(zombie->kill());
  auto again = zombie->wait();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->code, 0);
}

TEST(ProcessRelease, LeavesARunningChildRunning) {
  pid_t pid = -1;
  {
    auto child = tool({"sleep", "60000"}).stdin_mode(StreamMode::Piped).stdout_mode(StreamMode::Piped).spawn();
    ASSERT_TRUE(child);
    pid = child->pid();
  }
  int raw = 0;
  EXPECT_EQ(::waitpid(pid, &raw, WNOHANG), 0) << "released child is gone";
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(raw));
}

TEST(ProcessRelease, MovedHandleOwnsTheChild) {
  auto child = tool({"exit", "7"}).stdout_mode(StreamMode::Piped).spawn();
  ASSERT_TRUE(child);
  Child moved = std::move(*child);
  auto status = moved.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 7);
  EXPECT_TRUE(moved.take_stdout());
}

TEST(ProcessRelease, MovedFromHandleWaitsForNoOtherChild) {
  // A sibling that must not be reaped through the emptied handle.
  auto sibling = tool({"exit", "0"}).spawn();
  ASSERT_TRUE(sibling);
  auto child = tool({"exit", "0"}).spawn();
  ASSERT_TRUE(child);
  Child moved = std::move(*child);

  EXPECT_FALSE(child->wait());
  EXPECT_FALSE(child->try_wait());
  EXPECT_FALSE(child->kill());
  auto status = sibling->wait();
  ASSERT_TRUE(status) << status.error().description();
  EXPECT_EQ(status->code, 0);
  EXPECT_TRUE(moved.wait());
}

}  // namespace
