#pragma once

#include <memory>
#include <system_error>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "harness/capture.hpp"
#include "platform/expected.hpp"

namespace harness {

// The name the harness gave the calling thread; empty for threads started
// without one. Kept in full: the OS name may be cut short.
const std::optional<std::string>& current_thread_name() noexcept;

// How a thread ended.
enum class ThreadOutcome { Returned, Failed };

namespace detail {
struct ThreadState;
std::shared_ptr<ThreadState> make_thread_state();
// Runs the body on the new thread: sets its name and capture, catches a
// failure at the boundary and records the outcome.
void run_thread_body(ThreadState& state, std::optional<std::string> name, std::shared_ptr<Capture> capture,
                     void (*invoke)(void*), void* body) noexcept;
ThreadOutcome outcome_of(const ThreadState& state) noexcept;
platform::Error thread_start_error(const std::system_error& error);
}  // namespace detail

// Handle of a thread started through spawn_thread. Releasing it without a
// join leaves the thread running on its own.
class JoinHandle {
 public:
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&& other) noexcept;
  ~JoinHandle();

  // Blocks without a time limit until the thread has ended.
  ThreadOutcome join();

 private:
  template <class F>
  friend platform::Expected<JoinHandle> spawn_thread_with_capture(std::optional<std::string> name,
                                                                  std::shared_ptr<Capture> capture, F body);

  JoinHandle(std::thread thread, std::shared_ptr<detail::ThreadState> state) noexcept
      : thread_(std::move(thread)), state_(std::move(state)) {}

  std::thread thread_;
  std::shared_ptr<detail::ThreadState> state_;
};

// Starts `body` on a new thread with the given name and capture. A failure
// raised on it ends that thread alone. When no thread can be started, `body`
// and everything it owns are released at once and the error comes back.
template <class F>
platform::Expected<JoinHandle> spawn_thread_with_capture(std::optional<std::string> name,
                                                         std::shared_ptr<Capture> capture, F body) {
  auto state = detail::make_thread_state();
  try {
    std::thread thread([state, name = std::move(name), capture = std::move(capture), body = std::move(body)]() mutable {
      detail::run_thread_body(
          *state, std::move(name), std::move(capture), [](void* f) { (*static_cast<F*>(f))(); }, &body);
      // The body's owned values go with the lambda, before the thread ends.
    });
    return JoinHandle(std::move(thread), std::move(state));
  } catch (const std::system_error& error) {
    return platform::unexpected(detail::thread_start_error(error));
  }
}

// As above, inheriting the caller's capture: how a test starts its threads.
template <class F>
platform::Expected<JoinHandle> spawn_thread(std::optional<std::string> name, F body) {
  return spawn_thread_with_capture(std::move(name), current_capture(), std::move(body));
}

}  // namespace harness
