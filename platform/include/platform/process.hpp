#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/expected.hpp"
#include "platform/fd.hpp"

namespace platform {

// What a child's standard stream is connected to.
enum class StreamMode {
  Inherited,  // this process's own stream of the same kind
  Empty,      // the null device
  Piped,      // a new pipe whose other end goes into the Child
};

#if defined(_WIN32)
using ProcessId = std::uint32_t;  // a DWORD
#else
using ProcessId = int;  // a pid_t
#endif

// How a child ended: its exit code, or the signal that ended it. On Windows
// every end has a code (the full 32 bits, taken as int) and never a signal.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;

  bool success() const noexcept { return code == 0; }
};

// The code it exited with, or -1 when it ended without one.
std::int32_t exit_code(const ExitStatus& status) noexcept;

// Both outputs of a child, read to their ends.
struct CollectedOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// A child run to completion: how it ended and both its outputs.
struct RunOutput {
  ExitStatus status;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// The steps of a run to completion, in their order.
enum class RunStep {
  WriteInput,   // writing the input to the child's stdin
  ReadOutputs,  // reading stdout and stderr to their ends
  Wait,         // waiting for the child's end
};

// Why a run to completion stopped: the step that failed, and its error.
struct RunError {
  RunStep step;
  Error error;
};

// A started child process. Move-only. Releasing it closes every pipe end it
// still holds and neither kills nor waits for the process. While held, it is
// one of the children that a termination teardown ends (termination.hpp). On
// Windows every child is in one job of this process's that ends it when this
// process ends, and kill() is TerminateProcess.
class Child {
 public:
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  ProcessId pid() const noexcept { return pid_; }

  // The parent's end of a piped stream, left in place; null when not piped
  // or already taken.
  const UniqueFd* stdin_pipe() const noexcept;

  // Takes the parent's end of a piped stream out; the taker owns it.
  std::optional<UniqueFd> take_stdin() noexcept;
  std::optional<UniqueFd> take_stdout() noexcept;
  std::optional<UniqueFd> take_stderr() noexcept;

  // Runs it to completion: writes `input` in full to the piped stdin (an
  // empty input needs no pipe), closes stdin, reads the piped stdout and
  // stderr at the same time, each to its end, then waits without a time
  // limit. The first step that fails ends the run and is named. The handle
  // stays the caller's, so that after a failure it can still end the process.
  Expected<RunOutput, RunError> run_to_completion(std::string_view input = {});

  // The reading step of run_to_completion alone: closes stdin, then reads the
  // piped stdout and stderr at the same time, each to its end. Does not wait.
  Expected<CollectedOutput> collect_outputs();

  // Has it ended? Never blocks; empty while it still runs.
  Expected<std::optional<ExitStatus>> try_wait();
  // Blocks until it ends, without a time limit.
  Expected<ExitStatus> wait();
  // SIGKILL (TerminateProcess on Windows). A child that already ended is no
  // error. Once a wait has reaped it, or has failed because it is no child of
  // ours any more (ECHILD, as when SIGCHLD is ignored), it is never signalled:
  // its pid may name another process by then. Later waits give that same
  // failure again.
  Expected<void> kill();

 private:
  friend class Command;
#if defined(_WIN32)
  Child(ProcessId pid, UniqueFd process, UniqueFd thread, UniqueFd in, UniqueFd out, UniqueFd err) noexcept;
#else
  Child(int pid, UniqueFd in, UniqueFd out, UniqueFd err) noexcept;

  // The callers of these hold the lock of the table of held children.
  void reaped(int raw) noexcept;
  Error wait_failed(int code);
#endif
  // Leave the table of held children (held_children.hpp).
  void release_hold() noexcept;

#if defined(_WIN32)
  ProcessId pid_ = 0;
  UniqueFd process_;
  UniqueFd thread_;    // the first thread, held as the process is
  bool held_ = false;  // its process handle is in the table, until released
#else
  int pid_ = -1;
  bool held_ = false;  // its pid still names our unreaped child
#endif
  std::optional<ExitStatus> status_;  // set once reaped
  UniqueFd stdin_;
  UniqueFd stdout_;
  UniqueFd stderr_;
};

// What to start: a program by absolute path (never looked up on PATH), its
// arguments, environment entries set on top of this process's own, and the
// modes of the three standard streams.
class Command {
 public:
  explicit Command(std::filesystem::path program);

  Command& arg(std::string value);
  // Sets name=value over the inherited environment; a later entry of the same
  // name replaces an earlier or inherited one.
  Command& env(std::string name, std::string value);
  Command& stdin_mode(StreamMode mode);
  Command& stdout_mode(StreamMode mode);
  Command& stderr_mode(StreamMode mode);
  // Sends stdout to an existing file, opened for writing at the start (say
  // "/dev/full"); a file that cannot be opened fails the start.
  Command& stdout_file(std::filesystem::path path);

  // Starts it; unset streams are inherited.
  Expected<Child> spawn() const;
  // Starts it to be run to completion: an unset stdin is empty, unset stdout
  // and stderr are piped for Child::run_to_completion.
  Expected<Child> spawn_for_output() const;

 private:
  Expected<Child> start(StreamMode unset_in, StreamMode unset_out) const;

  std::filesystem::path program_;
  std::vector<std::string> args_;
  std::vector<std::pair<std::string, std::string>> env_;
  std::optional<StreamMode> stdin_;
  std::optional<StreamMode> stdout_;
  std::optional<StreamMode> stderr_;
  std::optional<std::filesystem::path> stdout_file_;  // wins over stdout_ while set
};

}  // namespace platform
