/*
 * Confirms that the session exists before it touches standard input, so a wrong name fails without
 * waiting for a body, then bounds the body and queues it.
 */
#include "parley/src/send.hpp"

#include "parley/src/limits.hpp"
#include "parley/src/message_queue.hpp"
#include "parley/src/session.hpp"
#include "parley/src/state_files.hpp"

namespace parley {

platform::Expected<void> run_send(const SendRequest& request) {
  auto session = open_session(request.session, Missing::Fail);
  if (!session) return platform::unexpected(std::move(session).error());
  if (auto exists = require_info(*session); !exists) return exists;

  // One byte more for the trailing "\n" that is not part of the body.
  auto body = read_standard_input(kMaxBodyBytes + 1);
  if (!body) return platform::unexpected(std::move(body).error());
  if (*body && (*body)->ends_with('\n')) (*body)->pop_back();
  // Checked after the newline is dropped: kMaxBodyBytes plus "\n" passes, one more byte of text
  // does not. An empty optional means the read itself passed its limit.
  if (!*body || (*body)->size() > kMaxBodyBytes) {
    return platform::unexpected(
        platform::Error::custom(platform::ErrorKind::InvalidInput,
                                "the message body is larger than " + in_mib(kMaxBodyBytes) + "; nothing was sent"));
  }
  return enqueue(*session, request.sender, **body);
}

}  // namespace parley
