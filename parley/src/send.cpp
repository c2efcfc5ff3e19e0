/*
 * Resolves the session's paths, checks that the session exists, then reads standard input and
 * queues it as one message.
 */
#include "send.hpp"

#include "message_queue.hpp"
#include "session_info.hpp"
#include "state_files.hpp"

namespace parley {

platform::Expected<void> run_send(const SendRequest& request) {
  auto root = state_root();
  if (!root) return platform::unexpected(std::move(root).error());
  const SessionPaths session = session_paths(*root, request.session);
  if (auto exists = require_session(session, request.session); !exists) return exists;

  // Reading starts only after the session check, so an unknown session fails without waiting for
  // input.
  auto body = read_all_stdin();
  if (!body) return platform::unexpected(std::move(body).error());
  // ends_with is false for empty input, so pop_back never meets an empty string.
  if (body->ends_with('\n')) body->pop_back();
  return enqueue(session, request.sender, *body);
}

}  // namespace parley
