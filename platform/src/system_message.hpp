#pragma once

#include <string>

namespace platform::detail {

// The system's text for an error code it reported, safe to call from any thread.
std::string system_message(int code);

}  // namespace platform::detail
