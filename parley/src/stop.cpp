/*
 * Stops a listener through files alone: it leaves a request in the session's folder, then polls
 * the listener's lock until it can be taken, its file is absent or time runs out.
 */
#include "parley/src/stop.hpp"

#include <chrono>
#include <string>
#include <thread>

#include "parley/src/diagnostics.hpp"
#include "parley/src/listener_lock.hpp"
#include "parley/src/process.hpp"
#include "parley/src/session.hpp"
#include "parley/src/state_files.hpp"
#include "parley/src/state_layout.hpp"

namespace parley {

namespace {

// Within the 5 s limit this allows about 1000 tries at most.
constexpr std::chrono::milliseconds kLockPollInterval{5};

}  // namespace

platform::Expected<void> run_stop(const StopRequest& request) {
  // Only the folder is needed to reach a listener, whatever else is missing.
  auto session = open_session(request.session, Missing::Fail);
  if (!session) return platform::unexpected(std::move(session).error());

  auto tmp = open_part(*session, kTmpFolder);
  if (!tmp) return platform::unexpected(std::move(tmp).error());
  const std::string note = "stop requested by pid " + std::to_string(process_id()) + "\n";
  // Replace::Yes lets a repeated stop overwrite an earlier request instead of failing.
  if (auto asked = write_atomically(*tmp, session->folder, kStopRequestFile, note, Replace::Yes); !asked) {
    return asked;
  }

  const auto deadline = std::chrono::steady_clock::now() + kStopWaitLimit;
  for (;;) {
    auto lock = ListenerLock::try_take(*session, Missing::Fail);
    const bool no_lock_file = !lock && lock.error().kind() == platform::ErrorKind::NotFound;
    if (!lock && !no_lock_file) return platform::unexpected(std::move(lock).error());
    // An empty `*lock` means that the lock is still held elsewhere. Once taken, it stays in scope
    // until the return, so the request is removed before the lock is given up.
    if (no_lock_file || *lock) {
      // No listener holds the session now; the request must not stop the next one.
      (void)session->folder.remove_file(kStopRequestFile);
      return {};
    }
    // Tested after a try, so the lock is tried at least once. On timeout the request file stays in
    // place.
    if (std::chrono::steady_clock::now() >= deadline) {
      return platform::unexpected(platform::Error::custom(
          platform::ErrorKind::Other, "the listener of session " + in_quotes(request.session) +
                                          " did not exit within " + std::to_string(kStopWaitLimit.count()) + " s"));
    }
    std::this_thread::sleep_for(kLockPollInterval);
  }
}

}  // namespace parley
