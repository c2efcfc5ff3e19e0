#pragma once

#include <span>

namespace harness {

// The run-time start routine. Ignores SIGPIPE (so a write to a closed pipe
// fails with EPIPE), runs `entry` on the main thread, flushes stdout, and
// gives 0 when the entry returns and 101 when a failure escapes it.
// `sigpipe` 0 asks for that default handling of broken pipes.
int start(void (*entry)(), int argc, char** argv, int sigpipe);

// The command line that start() was given, program path first.
std::span<char* const> program_arguments() noexcept;

}  // namespace harness
