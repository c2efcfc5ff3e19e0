#pragma once

// The system's random source (the POSIX side in posix/entropy.cpp).

#include <span>

#include "platform/expected.hpp"

namespace parley {

// Fills the buffer from the kernel's cryptographic random source.
platform::Expected<void> fill_random(std::span<unsigned char> buffer);

}  // namespace parley
