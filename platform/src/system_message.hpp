#pragma once

#include <string>

namespace platform {

// The system's text for an errno value, as each platform words it.
std::string errno_message(int code);

}  // namespace platform
