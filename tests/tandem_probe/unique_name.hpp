#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace probe {

// prefix "_" pid "_" nanos, both numbers in plain decimal.
std::string format_unique_name(std::string_view prefix, std::uint32_t pid, platform::EpochNanos nanos);

// The prefix with this process's id and the system clock's nanoseconds since
// the Unix epoch.
std::string unique_name(std::string_view prefix);

}  // namespace probe
