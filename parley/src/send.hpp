#pragma once

#include "parley/src/command_line.hpp"
#include "platform/expected.hpp"

namespace parley {

// Queues standard input, less one trailing "\n", for an existing session.
platform::Expected<void> run_send(const SendRequest& request);

}  // namespace parley
