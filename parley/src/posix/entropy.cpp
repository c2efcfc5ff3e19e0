/*
 * Calls getrandom until the buffer is full, since one call may return fewer bytes than asked. A
 * call interrupted by a signal is repeated, and an empty buffer succeeds without any call.
 */
#include "parley/src/entropy.hpp"

#include <sys/random.h>

#include <cerrno>

#include "parley/src/error_context.hpp"

namespace parley {

platform::Expected<void> fill_random(std::span<unsigned char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::getrandom(buffer.data() + filled, buffer.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return platform::unexpected(errno_in_context("reading random bytes", errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace parley
