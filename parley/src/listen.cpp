/*
 * Runs one listener for a session until a stop request file appears. Each round waits a pulse
 * while polling for that file, then claims and prints what is pending. The lock is taken before
 * the stop request is cleared and the session info written, and it is held until run_listen
 * returns, so two listeners cannot do this work for one session at once.
 */
#include "listen.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "error_context.hpp"
#include "listener_lock.hpp"
#include "message_queue.hpp"
#include "session_info.hpp"
#include "state_files.hpp"

namespace parley {

namespace {

// How often a waiting listener looks for a stop request, so that a long
// pulse never keeps `parley stop` waiting.
constexpr std::chrono::milliseconds stop_check_interval{5};

bool stop_requested(const SessionPaths& session) noexcept {
  return ::access(session.stop_request.c_str(), F_OK) == 0;
}

platform::Expected<void> drop_stop_request(const SessionPaths& session) {
  if (::unlink(session.stop_request.c_str()) == 0 || errno == ENOENT) return {};
  return platform::unexpected(errno_in_context("removing " + session.stop_request.string(), errno));
}

// Waits one pulse; false when a stop was requested meanwhile.
bool wait_one_pulse(const SessionPaths& session, std::chrono::milliseconds pulse) {
  const auto deadline = std::chrono::steady_clock::now() + pulse;
  for (;;) {
    if (stop_requested(session)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return true;
    // Rounded up, because a remainder under 1 ms would otherwise become a zero sleep and the loop
    // would spin until the deadline. With 0.4 ms left it sleeps 1 ms; with 80 ms left, 5 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(left, stop_check_interval));
  }
}

}  // namespace

platform::Expected<void> run_listen(const ListenRequest& request) {
  auto root = state_root();
  if (!root) return platform::unexpected(std::move(root).error());
  const SessionPaths session = session_paths(*root, request.session);

  auto ready = request.setup ? create_session_folders(session) : require_session(session, request.session);
  if (!ready) return ready;

  // Must come before the cleanup below: a second listener would otherwise delete a stop request
  // meant for the running one.
  auto lock = ListenerLock::try_take(session.lock);
  if (!lock) return platform::unexpected(std::move(lock).error());
  if (!*lock) {
    return platform::unexpected(platform::Error::custom(
        platform::ErrorKind::AlreadyExists,
        "a listener is already running for session '" + request.session + "'"));
  }
  // A request left from before this listener is not meant for it.
  if (auto dropped = drop_stop_request(session); !dropped) return dropped;

  if (request.setup) {
    auto id = write_session_info(session, request.session, request.pulse);
    if (!id) return platform::unexpected(std::move(id).error());
  }

  while (wait_one_pulse(session, request.pulse)) {
    auto claimed = claim_pending(session, print_line);
    if (!claimed) return claimed;
  }
  // The lock is still held here, so the request is gone before another listener can start.
  return drop_stop_request(session);
}

}  // namespace parley
