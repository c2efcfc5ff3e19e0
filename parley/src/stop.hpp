#pragma once

#include <chrono>

#include "parley/src/command_line.hpp"
#include "platform/expected.hpp"

namespace parley {

// The longest `parley stop` waits for the listener to exit.
inline constexpr std::chrono::seconds kStopWaitLimit{5};

// Asks the session's listener to stop and returns once it has exited (its
// lock is free), or fails after kStopWaitLimit. No process is signalled.
platform::Expected<void> run_stop(const StopRequest& request);

}  // namespace parley
