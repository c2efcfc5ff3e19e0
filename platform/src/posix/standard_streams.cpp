/*
 * Small POSIX helpers for the standard streams: copying, writing, a terminal check and the SIGPIPE
 * setting.
 */
#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

Expected<UniqueFd> duplicate_standard_output() {
  // Close-on-exec keeps the copy out of programs this process starts.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return unexpected(Error::from_errno(errno));
  return UniqueFd(fd);
}

Expected<void> write_text(const UniqueFd& fd, std::string_view text) { return write_all(fd, text); }

void write_standard_error(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // Errors other than EINTR end the attempt silently, and stopping on zero prevents an endless
    // loop.
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool is_terminal(const UniqueFd& fd) noexcept { return fd && ::isatty(fd.get()) == 1; }

bool shows_colour(const UniqueFd& fd) noexcept { return is_terminal(fd); }

// A write to a pipe without a reader then fails with EPIPE instead of ending the process.
void ignore_broken_pipe_signal() noexcept { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
