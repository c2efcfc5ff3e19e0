/*
 * Gathers a descriptor's bytes until read_some reports zero; an error midway discards what was
 * read so far.
 */
#include <array>

#include "platform/fd.hpp"

namespace platform {

Expected<std::string> read_all(const UniqueFd& fd) {
  std::string bytes;
  std::array<char, 8192> buffer;
  for (;;) {
    auto got = read_some(fd, buffer);
    if (!got) return unexpected(std::move(got).error());
    if (*got == 0) return bytes;
    bytes.append(buffer.data(), *got);
  }
}

}  // namespace platform
