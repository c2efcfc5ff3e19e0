#pragma once

#include <string_view>

#include "platform/expected.hpp"
#include "platform/fd.hpp"

namespace platform {

// A descriptor of this process's standard output of its own, not inherited by
// children, so that closing it never closes the stream itself.
Expected<UniqueFd> duplicate_standard_output();

// Writes UTF-8 text in full, as write_all does. A Windows console takes it as
// characters (WriteConsoleW): given bytes, it would read them in its own code
// page. Ill-formed UTF-8 reaches a console with U+FFFD in its place.
Expected<void> write_text(const UniqueFd& fd, std::string_view text);

// Writes straight to this process's standard error, unbuffered, so that the
// text is out even if the process ends right after; as text, as write_text
// does. Best effort: a write that fails or takes nothing drops the rest.
void write_standard_error(std::string_view text) noexcept;

// Is the descriptor a terminal (on Windows, a console)?
bool is_terminal(const UniqueFd& fd) noexcept;

// Does the descriptor show colour escape sequences? A terminal does. A
// Windows console does once its virtual-terminal processing is on, which this
// switches on where the console allows it.
bool shows_colour(const UniqueFd& fd) noexcept;

// From here on, a write to a pipe whose reader has gone fails with
// ErrorKind::BrokenPipe instead of ending the process. Windows has no such
// signal: there the write fails anyway, and this does nothing.
void ignore_broken_pipe_signal() noexcept;

}  // namespace platform
