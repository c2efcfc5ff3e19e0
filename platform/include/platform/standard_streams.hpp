#pragma once

#include <string_view>

#include "platform/expected.hpp"
#include "platform/fd.hpp"

namespace platform {

// A descriptor of this process's standard output of its own, not inherited by
// children, so that closing it never closes the stream itself.
Expected<UniqueFd> duplicate_standard_output();

// Writes straight to this process's standard error, unbuffered, so that the
// text is out even if the process ends right after. Best effort: a write that
// fails or takes nothing drops the rest.
void write_standard_error(std::string_view text) noexcept;

// Is the descriptor a terminal?
bool is_terminal(const UniqueFd& fd) noexcept;

// From here on, a write to a pipe whose reader has gone fails with
// ErrorKind::BrokenPipe instead of ending the process.
void ignore_broken_pipe_signal() noexcept;

}  // namespace platform
