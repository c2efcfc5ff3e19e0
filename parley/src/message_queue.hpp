#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/expected.hpp"
#include "parley/src/session.hpp"

namespace parley {

// Queues one message: written whole into tmp/, then moved into pending/.
// Names sort in send order: zero-padded wall-clock nanoseconds first, then
// the pid and random bits that keep concurrent senders apart, then the sender.
platform::Expected<void> enqueue(const Session& session, std::string_view sender, std::string_view body);

// Hands one body on; fails when it could not be written in full.
using Deliver = std::function<platform::Expected<void>(std::string&& body)>;

// One round of delivery: every pending message, oldest first, goes to
// `deliver`, each exactly once among all consumers racing for it.
//
// A consumer opens a message and locks it, then claims it by moving it from
// pending/ to claimed/; only the holder of a message's lock ever moves it.
// The claimed message is removed once delivered, before its lock is let go,
// and given back to pending/ when delivery fails. A claimed message whose
// lock is free lost its consumer mid-delivery: the round starts by giving
// such messages back, so a crash delays a message but never loses it.
//
// Entries of pending/ or claimed/ that are no message (a link, a FIFO, a
// folder, a file over the body bound) are moved to set-aside/ with one
// warning line each, and the round goes on. A failed delivery ends the round
// with its error, the message given back.
platform::Expected<void> deliver_pending(const Session& session, const Deliver& deliver);

}  // namespace parley
