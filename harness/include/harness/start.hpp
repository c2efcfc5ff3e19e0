#pragma once

#include <span>
#include <string>

namespace harness {

// The run-time start routine. Ignores SIGPIPE (so a write to a closed pipe
// fails with EPIPE), runs `entry` on the main thread, flushes stdout, and
// gives 0 when the entry returns and 101 when a failure escapes it.
// `sigpipe` 0 asks for that default handling of broken pipes. On Windows it
// uses neither the count, the vector nor `sigpipe`: the command line comes
// from the system, and no signal ends a write to a closed pipe there.
int start(void (*entry)(), int argc, char** argv, int sigpipe);

// The command line that start() took, program path first, as UTF-8.
std::span<const std::string> program_arguments() noexcept;

}  // namespace harness
