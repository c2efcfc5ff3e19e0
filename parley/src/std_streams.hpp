#pragma once

// The process's standard streams (the POSIX side in posix/std_streams.cpp).

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/expected.hpp"

namespace parley {

// One read of standard input; 0 at its end.
platform::Expected<std::size_t> read_stdin_some(std::span<char> buffer);

// Writes every byte to standard output, unbuffered; fails on a closed, full
// or broken output.
platform::Expected<void> write_stdout(std::string_view bytes);

// Writes every byte to standard error; a failure has nowhere to be told.
void write_stderr(std::string_view bytes) noexcept;

}  // namespace parley
