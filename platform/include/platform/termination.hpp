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
// Call it once, on the main thread, before any other thread or child process
// starts: the signals are blocked on the calling thread, every thread started
// later inherits the block, and a thread of its own waits for them. Children
// still start with an empty signal mask. On an error nothing has changed.
// Once a teardown has begun, any thread that starts, reaps, signals or
// releases a child, or registers a folder, waits for the process to end.
Expected<void> tear_down_on_termination_signals();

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
  std::optional<std::string> folder_;
};

}  // namespace platform
