#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

  // The line is a view into the reader's own storage, valid until the next
  // call: no line costs an allocation of its own.
  Expected<std::optional<std::string_view>> next_line();

 private:
  UniqueFd fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // first unused byte in buffer_
  std::size_t end_ = 0;    // one past the last byte read into buffer_
  bool at_end_ = false;
  // The start of a line that a read cut off, gathered until its end arrives;
  // cleared, not freed, for the next line.
  std::string held_;
};

}  // namespace platform
