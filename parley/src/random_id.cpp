/*
 * Reads the requested number of random bytes from the kernel and spells each as two hex digits, so
 * 8 bytes give 16 characters.
 */
#include "random_id.hpp"

#include <sys/random.h>

#include <cerrno>
#include <vector>

#include "error_context.hpp"

namespace parley {

platform::Expected<std::string> random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, so each round continues at `filled` and asks only
  // for the rest.
  while (filled < bytes) {
    const ssize_t got = ::getrandom(raw.data() + filled, bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return platform::unexpected(errno_in_context("reading random bytes", errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes * 2);
  for (const unsigned char b : raw) {
    // High half first: 0xa3 becomes "a3", and 0x05 keeps its zero as "05".
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 0x0f]);
  }
  return hex;
}

}  // namespace parley
