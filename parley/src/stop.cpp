/*
 * Stops a listener through files alone: it writes the stop request, then keeps trying to take the
 * listener's lock. Getting the lock shows that no listener holds the session, whether it has just
 * exited or never ran.
 */
#include "stop.hpp"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "listener_lock.hpp"
#include "session_info.hpp"
#include "state_files.hpp"

namespace parley {

namespace {

constexpr std::chrono::milliseconds lock_poll_interval{5};

}  // namespace

platform::Expected<void> run_stop(const StopRequest& request) {
  auto root = state_root();
  if (!root) return platform::unexpected(std::move(root).error());
  const SessionPaths session = session_paths(*root, request.session);
  if (auto exists = require_session(session, request.session); !exists) return exists;

  const std::string note = "stop requested by pid " + std::to_string(::getpid()) + "\n";
  if (auto asked = write_atomically(session.tmp, session.stop_request, note); !asked) return asked;

  // The steady clock keeps the limit right when the wall clock is changed. With 5 s and 5 ms
  // pauses there are at most about 1000 tries.
  const auto deadline = std::chrono::steady_clock::now() + stop_wait_limit;
  for (;;) {
    auto lock = ListenerLock::try_take(session.lock);
    if (!lock) return platform::unexpected(std::move(lock).error());
    // The outer result says whether the attempt worked, the inner one whether the lock was
    // obtained. `lock` stays in scope until after the unlink.
    if (*lock) {
      // No listener holds the session now; the request must not stop the next one.
      ::unlink(session.stop_request.c_str());
      return {};
    }
    // Checked after the attempt, so the lock is tried at least once. Timing out leaves the request
    // file in place.
    if (std::chrono::steady_clock::now() >= deadline) {
      return platform::unexpected(platform::Error::custom(
          platform::ErrorKind::Other, "the listener of session '" + request.session +
                                          "' did not exit within " +
                                          std::to_string(stop_wait_limit.count()) + " s"));
    }
    std::this_thread::sleep_for(lock_poll_interval);
  }
}

}  // namespace parley
