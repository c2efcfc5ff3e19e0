/*
 * Implements descriptor ownership and the basic pipe, read and write calls over POSIX. Failures
 * come back as Error values made from errno, while interrupted reads and writes are simply
 * repeated.
 */
#include "platform/fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test, self-assignment would close the descriptor and keep -1.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset() noexcept {
  // Linux releases the descriptor even when close reports EINTR: never retry.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Expected<Pipe> make_pipe() {
  int ends[2];
  // pipe2 sets close-on-exec as it creates the ends, so a child started by another thread
  // meanwhile cannot inherit them across exec.
  if (::pipe2(ends, O_CLOEXEC) != 0) return unexpected(Error::from_errno(errno));
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

Expected<std::size_t> read_some(const UniqueFd& fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return unexpected(Error::from_errno(errno));
  }
}

Expected<void> write_all(const UniqueFd& fd, std::string_view bytes) {
  // Empty input succeeds without any system call.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return unexpected(Error::from_errno(errno));
    }
    if (written == 0) {
      return unexpected(Error::custom(ErrorKind::WriteZero, "failed to write whole buffer"));
    }
    // After a short write only the rest is sent: 4 of 10 bytes taken leaves 6 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace platform
