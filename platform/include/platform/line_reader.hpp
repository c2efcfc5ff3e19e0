#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/expected.hpp"
#include "platform/fd.hpp"

namespace platform {

// Reads UTF-8 lines from a pipe through one 8192-byte buffer. A line ends at
// "\n"; that "\n" and one "\r" right before it are dropped. Bytes that no "\n"
// closes are a last line. End of output (a read of 0 bytes, or EPIPE) is an
// empty optional; a read error or a line that is not valid UTF-8 is an error.
class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit LineReader(UniqueFd fd);

  Expected<std::optional<std::string>> next_line();

 private:
  static Expected<std::optional<std::string>> checked(std::string line);

  UniqueFd fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // first unused byte in buffer_
  std::size_t end_ = 0;    // one past the last byte read into buffer_
  bool at_end_ = false;
};

}  // namespace platform
