#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/expected.hpp"

namespace platform {

// Teardown when the process is told to end: on SIGINT, SIGTERM or SIGHUP
// every child process that a Child handle still holds is killed and reaped,
// every folder registered through RemovedOnTermination is removed, and then
// the process dies of that same signal with its default action, so that its
// parent sees the death by it. A signal the process was started with ignored
// stays ignored. Whichever comes first wins: the teardown, or the process's
// own exit.
//
// On Windows the same teardown answers a console's Ctrl+C, Ctrl+Break or
// closing (a console control handler), after which the default handling ends
// the process. A process that ends without a word (TerminateProcess, a crash)
// leaves no child either: every child is in a job that ends them with it.
//
// Call it once, on the main thread, before any other thread or child process
// starts: the signals are blocked on the calling thread, every thread started
// later inherits the block, and a thread of its own waits for them. Children
// still start with an empty signal mask. On an error nothing has changed.
// Once a teardown has begun, any thread that starts, reaps, signals or
// releases a child, or registers a folder, waits for the process to end.
Expected<void> tear_down_on_termination_signals();

#if defined(_WIN32)
namespace detail {
// The console control handler's work, callable directly where no console
// event can be sent (Wine has no console for a program run without one). For
// Ctrl+C, Ctrl+Break and a closed console it tears down as above and gives
// false, so that the next handler, the default one, ends the process; any
// other event it leaves alone, false at once.
bool handle_console_control(unsigned long event) noexcept;
}  // namespace detail
#endif

// While it lives, `folder` is removed with all its content by that teardown.
// Move-only; a moved-from one registers nothing.
class RemovedOnTermination {
 public:
  explicit RemovedOnTermination(std::filesystem::path folder);
  RemovedOnTermination(RemovedOnTermination&& other) noexcept;
  RemovedOnTermination& operator=(RemovedOnTermination&&) = delete;
  RemovedOnTermination(const RemovedOnTermination&) = delete;
  RemovedOnTermination& operator=(const RemovedOnTermination&) = delete;
  ~RemovedOnTermination();

 private:
  std::optional<std::filesystem::path::string_type> folder_;
};

}  // namespace platform
