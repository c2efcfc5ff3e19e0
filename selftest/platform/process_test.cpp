/*
 * Starts the child tool through platform::Command and checks each stage of its life: what is
 * refused, which pipe ends the handle holds, how input and output are exchanged, how the end is
 * reported, and what happens when the handle is moved or dropped. The first argument given to the
 * tool selects what the child does. Most tests go through run or finish, which record a failure
 * themselves and return an empty result. Tests that need a particular moment in the child's life
 * drive the handle directly, and wait for a sign from the child rather than rely on timing.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/temp_dir.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process_support.hpp"

#if defined(_WIN32)
#include "support/windows.hpp"
#else
#include <signal.h>

#include <cerrno>
#endif

// The process layer's behaviour that holds on every platform; what only one
// platform has is in process_posix_test.cpp and process_windows_test.cpp.

namespace {

using platform::Child;
using platform::Command;
using platform::ErrorKind;
using platform::StreamMode;
using selftest::finish;
using selftest::Finished;
using selftest::kTool;
using selftest::run;
using selftest::tool;

TEST(ProcessStart, ArgumentsArriveOneByOneUnchanged) {
  // Quotes and backslashes in every position that Windows' command-line
  // splitting treats apart; on POSIX they pass as they are.
  const std::vector<std::string> arguments = {"plain",
                                              "with spaces",
                                              "",
                                              "tab\there",
                                              "\xC3\xBC",
                                              "\"",
                                              "\"quoted\"",
                                              "a\"b",
                                              "back\\slash",
                                              "trailing\\",
                                              "spaced trailing\\",
                                              "\\\\server\\share",
                                              "slashes before quote\\\"",
                                              "two\\\\\"",
                                              "\\",
                                              " lead",
                                              "trail ",
                                              "\"\"",
                                              "new\nline"};
  // The child prints each argument followed by a newline, so the empty argument must show up as an
  // empty line, and a dropped or split argument changes the text.
  std::string expected;
  std::vector<std::string> command{"args"};
  for (const auto& argument : arguments) {
    command.push_back(argument);
    expected += argument + "\n";
  }
  const auto done = run(tool(command));
  EXPECT_EQ(done.out, expected);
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
  // The s suffix keeps the bytes after the NUL: "a\0b"s has three characters, while a plain
  // literal converted to std::string would stop after "a".
  cases.push_back({"NUL in argument", tool({"args", "a\0b"s})});
  cases.push_back({"NUL in name", tool({"args"}).env("A\0B"s, "v")});
  cases.push_back({"= in name", tool({"args"}).env("A=B", "v")});
  cases.push_back({"NUL in value", tool({"args"}).env("NAME", "v\0w"s)});

  // Taken once, before the first start, so anything that one case leaves behind also shows in the
  // cases after it.
  const auto before = selftest::held_resources();
  for (auto& [what, command] : cases) {
    // With all three streams piped, a start that made its pipes before refusing the input would
    // have the most to leave behind.
    command.stdin_mode(StreamMode::Piped).stdout_mode(StreamMode::Piped).stderr_mode(StreamMode::Piped);
    auto child = command.spawn();
    ASSERT_FALSE(child) << what;
    EXPECT_EQ(child.error().kind(), ErrorKind::InvalidInput) << what;
    // No system code means that the refusal came from the layer's own check and not from a failed
    // system call.
    EXPECT_FALSE(child.error().os_code()) << what;
    EXPECT_TRUE(selftest::held_resources() == before) << what;
  }
}

// These programs have absolute paths and valid text, so they get past the input checks and fail
// only when the system tries to run them.
TEST(ProcessStart, FailureOfTheStartItselfLeavesNoProcessAndNoPipe) {
  struct Case {
    std::filesystem::path program;
    ErrorKind kind;
    std::string description;
  };
#if defined(_WIN32)
  // The system's wording differs between Windows and Wine: the code decides.
  auto scratch = platform::TempDir::create().value();
  const auto text_file = scratch.path() / "not_a_program.exe";
  ASSERT_TRUE(platform::write_file(text_file, "plain text\n"));
  const Case cases[] = {
      {kTool.root_path() / "nonexistent" / "parley.exe", ErrorKind::NotFound, "(os error 3, kind NotFound)"},
      {kTool.parent_path() / "absent.exe", ErrorKind::NotFound, "(os error 2, kind NotFound)"},
      {text_file, ErrorKind::Other, "(os error 193, kind Other)"},  // ERROR_BAD_EXE_FORMAT
  };
#else
  // The first path does not exist. The other two do, but a device and a directory cannot be
  // executed, which the system reports as a permission error.
  const Case cases[] = {
      {"/nonexistent/parley", ErrorKind::NotFound, "No such file or directory (os error 2, kind NotFound)"},
      {"/dev/null", ErrorKind::PermissionDenied, "Permission denied (os error 13, kind PermissionDenied)"},
      {"/", ErrorKind::PermissionDenied, "Permission denied (os error 13, kind PermissionDenied)"},
  };
#endif
  const auto before = selftest::held_resources();
  for (const auto& c : cases) {
    auto child = Command(c.program)
                     .stdin_mode(StreamMode::Piped)
                     .stdout_mode(StreamMode::Piped)
                     .stderr_mode(StreamMode::Piped)
                     .spawn();
    ASSERT_FALSE(child) << c.program;
    EXPECT_EQ(child.error().kind(), c.kind) << c.program;
#if defined(_WIN32)
    EXPECT_TRUE(child.error().description().ends_with(c.description)) << child.error().description();
#else
    EXPECT_EQ(child.error().description(), c.description) << c.program;
#endif
    // On POSIX the comparison covers unreaped children as well as descriptors, so a process that
    // was created but could not run the program must already have been reaped when spawn returns.
    EXPECT_TRUE(selftest::held_resources() == before) << c.program;
  }
}

TEST(ProcessStreams, ModesDecideWhichEndsTheChildHolds) {
  struct Case {
    const char* what;
    bool for_output;
    // An empty optional means that the setter is not called, which leaves the choice to spawn or
    // spawn_for_output.
    std::optional<StreamMode> in, out, err;
    bool has_in, has_out, has_err;
  };
  // In the last case the explicit Empty overrides the pipe that spawn_for_output would otherwise
  // give stdout, so only stderr has an end to take.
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
    // Taking moves the end out of the handle, so a second take finds nothing even where the first
    // one succeeded.
    EXPECT_FALSE(child->take_stdout().has_value()) << c.what << ": taken twice";
    ASSERT_TRUE(child->wait());
  }
}

TEST(ProcessStreams, EmptyStdinReadsAsEndAndEmptyOutputDiscards) {
  // No stdin mode is set, yet echo answers only at the end of its input, so the run finishes only
  // if that end comes by itself.
  const auto done = run(tool({"echo"}).stdout_mode(StreamMode::Empty));
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "done");
  EXPECT_EQ(platform::exit_code(done.status), 0);
}

TEST(ProcessCollect, ReadsBothOutputsAtOnceWithoutDeadlock) {
  struct Case {
    std::size_t out, err;
  };
  // 1 << 20 is 1,048,576 bytes, far more than a pipe usually buffers. In the second case, a reader
  // that drained stdout to its end first would wait forever, because the child would be stuck
  // writing its 3 MiB to stderr.
  const Case cases[] = {{1 << 20, 1 << 20}, {100, 3 << 20}, {3 << 20, 0}, {0, 0}};
  for (const auto& c : cases) {
    const auto done = run(tool({"flood", std::to_string(c.out), std::to_string(c.err)}));
    EXPECT_EQ(done.out, std::string(c.out, 'o'));
    EXPECT_EQ(done.err, std::string(c.err, 'e'));
  }
}

TEST(ProcessCollect, WritesMoreThanAPipeHoldsAndClosesStdinBeforeReading) {
  std::string input;
  // Builds "0,1,2," and so on up to at least 1 MiB. Running numbers make a lost, repeated or
  // swapped block visible, which one repeated character would not.
  for (int i = 0; input.size() < (1u << 20); ++i) input += std::to_string(i) + ",";
  auto child = tool({"echo"}).stdin_mode(StreamMode::Piped).spawn_for_output();
  ASSERT_TRUE(child);
  // The child answers only once it sees the end of its input.
  const auto done = finish(*child, input);
  EXPECT_EQ(done.out, input);
  // Running to completion closes the input end, so the handle no longer has one to offer.
  EXPECT_EQ(child->stdin_pipe(), nullptr);
}

TEST(ProcessCollect, WriteToAChildThatClosedItsStdinFailsWithBrokenPipe) {
  // Without this, the write below would end the test process by SIGPIPE on POSIX instead of
  // returning an error.
  selftest::IgnoredSigpipe ignored;
  auto child = tool({"close-stdin"}).stdin_mode(StreamMode::Piped).stdout_mode(StreamMode::Piped).spawn();
  ASSERT_TRUE(child);
  auto out = child->take_stdout();
  ASSERT_TRUE(out);
  std::string said;
  char buffer[64];
  // A read may return only part of the line, so this collects until the newline. The line must
  // have arrived before the write, since a write made while the child's end is still open could
  // succeed into the pipe's buffer.
  while (said.find('\n') == std::string::npos) {
    auto got = platform::read_some(*out, buffer);
    // Zero bytes means the end of output. Failing on it keeps the loop from spinning if the child
    // ends without its message.
    ASSERT_TRUE(got && *got > 0);
    said.append(buffer, *got);
  }
  ASSERT_EQ(said, "closed\n");

  auto written = platform::write_all(*child->stdin_pipe(), "too late");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::BrokenPipe);
#if defined(_WIN32)
  EXPECT_EQ(written.error().os_code(), ERROR_NO_DATA);
#else
  EXPECT_EQ(written.error().os_code(), EPIPE);
#endif
  // The failed write does not spoil the handle: the child can still be waited for and ended
  // normally.
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(platform::exit_code(*status), 0);
}

TEST(ProcessCollect, ARunToCompletionNamesTheStepThatFailed) {
  selftest::IgnoredSigpipe ignored;
  struct Case {
    const char* what;
    Command command;
    std::string input;
    // Runs between the start and the run to completion, to bring the child into the state that the
    // case needs. The second case waits here until the child has ended, because its single byte
    // would otherwise fit into the pipe and the write could succeed.
    void (*before)(Child&);
    platform::RunStep step;
    ErrorKind kind;
  };
  Case cases[] = {
    {"input without a stdin pipe", tool({"exit", "0"}), "x", [](Child&) {}, platform::RunStep::WriteInput,
     ErrorKind::InvalidInput},
    {"input to a child that has closed its stdin", tool({"close-stdin"}).stdin_mode(StreamMode::Piped), "x",
     [](Child& child) { selftest::await_end_behind_the_handle(child.pid()); }, platform::RunStep::WriteInput,
     ErrorKind::BrokenPipe},
#if !defined(_WIN32)
    // POSIX alone: no one but the handle can reap a Windows process.
    {"a child reaped behind the handle's back", tool({"exit", "0"}), "",
     [](Child& child) { ASSERT_EQ(::waitpid(child.pid(), nullptr, 0), child.pid()); }, platform::RunStep::Wait,
     ErrorKind::Other},
#endif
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
  // The temporary stream creates an empty file and closes it at once. The file has to exist, as
  // the missing one at the end of this test shows.
  std::ofstream{file};
  auto child = tool({"echo"}).stdin_mode(StreamMode::Piped).stdout_file(file).spawn_for_output();
  ASSERT_TRUE(child);
  const auto done = finish(*child, "ping");
  // The file takes the place of the pipe that spawn_for_output would give stdout, so nothing is
  // collected here.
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
  // Started while the first child's pipe is open. If this one inherited the write end, the read
  // below would not see the end of output until the 60-second sleep was over.
  auto second = tool({"sleep", "60000"}).stdout_mode(StreamMode::Piped).spawn();
  ASSERT_TRUE(second);

  auto first_out = first->take_stdout();
  char buffer[16];
  auto got = platform::read_some(*first_out, buffer);  // ends when the first child does
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 0u);
  // An empty state means still running, which shows that the first child's end alone ended the
  // read.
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
  // The child cannot have ended yet, because its input stays open for as long as the handle holds
  // the pipe, so this check does not depend on timing.
  auto running = child->try_wait();
  ASSERT_TRUE(running);
  EXPECT_FALSE(*running);

  child->take_stdin();  // the child ends at the end of its input
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  // The process is already reaped at this point, so the status has to come from what the handle
  // remembers.
  auto ended = child->try_wait();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(*ended);
  EXPECT_EQ((*ended)->code, 0);
}

TEST(ProcessWait, ExitCodes) {
  struct Case {
    std::vector<std::string> args;
    // On POSIX a child either exits with a code or is ended by a signal, so one of these two is
    // empty. For a signal, platform::exit_code gives -1.
    std::optional<int> code;
    std::optional<int> signal;
    std::int32_t exit_code;
  };
  const Case cases[] = {
    {{"exit", "0"}, 0, {}, 0},
    {{"exit", "3"}, 3, {}, 3},
    {{"exit", "255"}, 255, {}, 255},
#if defined(_WIN32)
    // Every end has a code, its 32 bits taken as they are.
    {{"exit", "256"}, 256, {}, 256},
    {{"exit", "0xC0000005"}, static_cast<int>(0xC0000005), {}, static_cast<std::int32_t>(0xC0000005)},
    {{"exit", "0xFFFFFFFF"}, -1, {}, -1},
#else
    {{"kill-self"}, {}, SIGKILL, -1},
#endif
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
#if defined(_WIN32)
  // Windows has no signal to report, so a killed child looks the same as one that exited with code
  // 1.
  EXPECT_EQ(status->code, 1);
  EXPECT_FALSE(status->signal);
#else
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_EQ(platform::exit_code(*status), -1);
#endif
}

TEST(ProcessKill, AChildThatAlreadyEndedIsNoError) {
  // Ended but not yet waited for through the handle: a zombie on POSIX, a
  // process that refuses termination on Windows. Nothing changes.
  auto zombie = tool({"exit", "0"}).spawn();
  ASSERT_TRUE(zombie);
  // Makes sure that kill meets a child that has ended, without the handle learning of it or the
  // status being used up.
  selftest::await_end_behind_the_handle(zombie->pid());
  EXPECT_TRUE(zombie->kill());
  auto status = zombie->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);

  // Reaped: the pid is never signalled again and the status stays.
  EXPECT_TRUE(zombie->kill());
  // On POSIX a second waitpid for a reaped child would fail, so the first status must have been
  // kept.
  auto again = zombie->wait();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->code, 0);
}

TEST(ProcessRelease, LeavesARunningChildRunning) {
  platform::ProcessId pid{};
  {
    // Leaving the block destroys the handle along with its pipe ends, and neither may end the
    // child.
    auto child = tool({"sleep", "60000"}).stdin_mode(StreamMode::Piped).stdout_mode(StreamMode::Piped).spawn();
    ASSERT_TRUE(child);
    pid = child->pid();
  }
  // An EXPECT and not an ASSERT, so that the cleanup below runs in either case.
  EXPECT_TRUE(selftest::is_running(pid)) << "released child is gone";
  // No handle is left to end the sleeper with, so it is ended by its id. It would otherwise run on
  // for a minute.
  selftest::end_process(pid);
}

TEST(ProcessRelease, MovedHandleOwnsTheChild) {
  auto child = tool({"exit", "7"}).stdout_mode(StreamMode::Piped).spawn();
  ASSERT_TRUE(child);
  Child moved = std::move(*child);
  auto status = moved.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 7);
  // The pipe ends move together with the process, and the output can still be taken after the
  // wait.
  EXPECT_TRUE(moved.take_stdout());
}

TEST(ProcessRelease, MovedFromHandleWaitsForNoOtherChild) {
  // A sibling that must not be reaped through the emptied handle.
  auto sibling = tool({"exit", "0"}).spawn();
  ASSERT_TRUE(sibling);
  auto child = tool({"exit", "0"}).spawn();
  ASSERT_TRUE(child);
  Child moved = std::move(*child);

  // On POSIX, waitpid with -1 or 0 as the id matches other children too. If the emptied handle
  // waited that way, it could take the sibling's status, and the sibling's own wait below would
  // fail.
  EXPECT_FALSE(child->wait());
  EXPECT_FALSE(child->try_wait());
  EXPECT_FALSE(child->kill());
  auto status = sibling->wait();
  ASSERT_TRUE(status) << status.error().description();
  EXPECT_EQ(status->code, 0);
  EXPECT_TRUE(moved.wait());
}

}  // namespace
