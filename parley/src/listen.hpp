#pragma once

#include "parley/src/command_line.hpp"
#include "platform/expected.hpp"

namespace parley {

// The stream listener: holds the session's listener lock, writes info.json
// with --setup, then claims and prints pending messages every pulse until a
// stop is requested.
platform::Expected<void> run_listen(const ListenRequest& request);

}  // namespace parley
