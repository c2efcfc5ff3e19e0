/*
 * Runs one delivery round for a hook: the payload is read under a bound, its session id is looked
 * up, and that session's pending messages are handed to print_line. Each step returns its error at
 * once, so nothing is claimed from the queue before the payload, id and session are all good.
 */
#include "parley/src/hook_check.hpp"

#include <optional>
#include <string>

#include "parley/src/hook_payload.hpp"
#include "parley/src/limits.hpp"
#include "parley/src/message_queue.hpp"
#include "parley/src/process.hpp"
#include "parley/src/session.hpp"
#include "parley/src/state_files.hpp"

namespace parley {

namespace {

platform::Unexpected invalid_payload(std::string message) {
  return platform::unexpected(platform::Error::custom(platform::ErrorKind::InvalidData, std::move(message)));
}

// Only a payload without an id falls through to the environment. A malformed payload, or an id
// that is not a string, is returned as an error even when PARLEY_SESSION_ID is set.
platform::Expected<std::string> session_id(std::string_view payload) {
  auto from_payload = id_from_payload(payload);
  if (!from_payload) return platform::unexpected(std::move(from_payload).error());
  if (*from_payload) return std::move(**from_payload);
  auto from_env = environment_value("PARLEY_SESSION_ID");
  if (from_env && !from_env->empty()) return std::move(*from_env);
  return platform::unexpected(platform::Error::custom(
      platform::ErrorKind::NotFound,
      "no session id: the hook payload has no \"session_id\" and PARLEY_SESSION_ID is not set"));
}

}  // namespace

platform::Expected<void> run_hook_check() {
  auto payload = read_standard_input(kMaxPayloadBytes);
  if (!payload) return platform::unexpected(std::move(payload).error());
  if (!*payload) {
    return invalid_payload("the hook payload is larger than " + in_mib(kMaxPayloadBytes));
  }
  auto id = session_id(**payload);
  if (!id) return platform::unexpected(std::move(id).error());
  auto session = find_session_by_id(*id);
  if (!session) return platform::unexpected(std::move(session).error());
  return deliver_pending(*session, print_line);
}

}  // namespace parley
