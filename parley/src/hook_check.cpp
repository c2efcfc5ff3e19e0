/*
 * Prints the pending messages of the session that a hook payload names. The payload is read whole,
 * the id is taken from it or from the environment, the session is looked up by that id under the
 * state root, and its messages are claimed. The first error ends the chain, and nothing is claimed
 * until the last step.
 */
#include "hook_check.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "message_queue.hpp"
#include "session_info.hpp"
#include "state_files.hpp"

namespace parley {

namespace {

platform::Unexpected invalid_payload(std::string message) {
  return platform::unexpected(platform::Error::custom(platform::ErrorKind::InvalidData, std::move(message)));
}

bool is_blank(const std::string& text) noexcept {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The payload's "session_id"; empty when the payload is blank or has none.
platform::Expected<std::optional<std::string>> id_from_payload(const std::string& payload) {
  // Blank input would fail to parse as JSON, so it is let through first as a payload without an
  // id.
  if (is_blank(payload)) return std::optional<std::string>();
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(payload);
  } catch (const nlohmann::json::exception& error) {
    return invalid_payload(std::string("hook payload is not JSON: ") + error.what());
  }
  if (!json.is_object()) return invalid_payload("hook payload is not a JSON object");
  const auto id = json.find("session_id");
  if (id == json.end()) return std::optional<std::string>();
  // A wrong type is an error, not a missing id: {"session_id":42} does not fall back to the
  // environment.
  if (!id->is_string()) return invalid_payload("hook payload's \"session_id\" is not a string");
  return std::optional(id->get<std::string>());
}

platform::Expected<std::string> session_id(const std::string& payload) {
  auto from_payload = id_from_payload(payload);
  if (!from_payload) return platform::unexpected(std::move(from_payload).error());
  // An empty string in the payload still counts as an id, whereas an empty PARLEY_SESSION_ID below
  // counts as unset.
  if (*from_payload) return std::move(**from_payload);
  const char* from_env = std::getenv("PARLEY_SESSION_ID");
  if (from_env != nullptr && *from_env != '\0') return std::string(from_env);
  return platform::unexpected(platform::Error::custom(
      platform::ErrorKind::NotFound,
      "no session id: the hook payload has no \"session_id\" and PARLEY_SESSION_ID is not set"));
}

}  // namespace

platform::Expected<void> run_hook_check() {
  auto payload = read_all_stdin();
  if (!payload) return platform::unexpected(std::move(payload).error());
  auto id = session_id(*payload);
  if (!id) return platform::unexpected(std::move(id).error());
  auto root = state_root();
  if (!root) return platform::unexpected(std::move(root).error());
  auto session = find_session_by_id(*root, *id);
  if (!session) return platform::unexpected(std::move(session).error());
  return claim_pending(*session, print_line);
}

}  // namespace parley
