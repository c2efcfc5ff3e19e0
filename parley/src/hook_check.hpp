#pragma once

#include "platform/expected.hpp"

namespace parley {

// Reads the hook payload from standard input, finds the session by its id
// (from the payload, else PARLEY_SESSION_ID; an empty id counts as none),
// then claims and prints that session's pending messages. The caller exits 0
// whatever this returns.
platform::Expected<void> run_hook_check();

}  // namespace parley
