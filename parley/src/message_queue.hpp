#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/expected.hpp"
#include "state_paths.hpp"

namespace parley {

// Queues one message: written whole into tmp/, then renamed into pending/.
// Names sort in send order: zero-padded wall-clock nanoseconds first, then
// the pid and random bits that keep concurrent senders apart, then the sender.
platform::Expected<void> enqueue(const SessionPaths& session, std::string_view sender,
                                 std::string_view body);

// Claims every pending message, oldest first, and hands each body to
// `deliver`. A claim is a rename from pending/ into claimed/: of consumers
// racing for one message exactly one rename succeeds, and only that consumer
// delivers it. Stops at the first failed delivery and returns its error.
platform::Expected<void> claim_pending(
    const SessionPaths& session,
    const std::function<platform::Expected<void>(std::string_view body)>& deliver);

}  // namespace parley
