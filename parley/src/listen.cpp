#include "parley/src/listen.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "parley/src/diagnostics.hpp"
#include "parley/src/listener_lock.hpp"
#include "parley/src/message_queue.hpp"
#include "parley/src/session.hpp"
#include "parley/src/state_files.hpp"
#include "parley/src/state_layout.hpp"

namespace parley {

namespace {

// How often a waiting listener looks for a stop request, so that a long
// pulse never keeps `parley stop` waiting.
constexpr std::chrono::milliseconds kStopCheckInterval{5};

platform::Expected<void> drop_stop_request(const Session& session) {
  auto removed = session.folder.remove_file(kStopRequestFile);
  if (removed || removed.error().kind() == platform::ErrorKind::NotFound) return {};
  return removed;
}

// Waits one pulse; false when a stop was requested meanwhile.
platform::Expected<bool> wait_one_pulse(const Session& session, std::chrono::milliseconds pulse) {
  const auto deadline = std::chrono::steady_clock::now() + pulse;
  for (;;) {
    auto stop = session.folder.has_entry(kStopRequestFile);
    if (!stop) return platform::unexpected(std::move(stop).error());
    if (*stop) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    std::this_thread::sleep_for(std::min(left, kStopCheckInterval));
  }
}

}  // namespace

platform::Expected<void> run_listen(const ListenRequest& request) {
  auto session = open_session(request.session, request.setup ? Missing::Create : Missing::Fail);
  if (!session) return platform::unexpected(std::move(session).error());
  if (!request.setup) {
    if (auto exists = require_info(*session); !exists) return exists;
  }

  auto lock = ListenerLock::try_take(*session, Missing::Create);
  if (!lock) return platform::unexpected(std::move(lock).error());
  if (!*lock) {
    return platform::unexpected(platform::Error::custom(
        platform::ErrorKind::AlreadyExists, "a listener is already running for session " + in_quotes(request.session)));
  }
  // A request left from before this listener is not meant for it.
  if (auto dropped = drop_stop_request(*session); !dropped) return dropped;

  // The folders now, so that a fault among them shows before info.json does.
  for (const auto part : {kTmpFolder, kPendingFolder, kClaimedFolder}) {
    if (auto opened = open_part(*session, part); !opened) return platform::unexpected(std::move(opened).error());
  }
  if (request.setup) {
    auto id = write_info(*session, request.pulse);
    if (!id) return platform::unexpected(std::move(id).error());
  }

  for (;;) {
    auto go_on = wait_one_pulse(*session, request.pulse);
    if (!go_on) return platform::unexpected(std::move(go_on).error());
    if (!*go_on) break;
    if (auto delivered = deliver_pending(*session, print_line); !delivered) return delivered;
  }
  return drop_stop_request(*session);
}

}  // namespace parley
