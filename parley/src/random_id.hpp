#pragma once

#include <cstddef>
#include <string>

#include "platform/expected.hpp"

namespace parley {

// `bytes` bytes from the kernel's random source, as lower-case hex.
platform::Expected<std::string> random_hex(std::size_t bytes);

}  // namespace parley
