/*
 * Turns the bytes of a descriptor into lines and checks each line for valid UTF-8. One fixed
 * buffer is kept between calls, with its unread part lying from begin_ up to end_; next_line uses
 * that part up before it reads again. A line that spans several reads is gathered in a local
 * string, and an empty optional marks the end of the input.
 */
#include "platform/line_reader.hpp"

#include <cstring>
#include <span>

#include "platform/utf8.hpp"

namespace platform {

LineReader::LineReader(UniqueFd fd)
    : fd_(std::move(fd)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

Expected<std::optional<std::string>> LineReader::next_line() {
  std::string line;
  for (;;) {
    if (begin_ == end_) {
      if (at_end_) break;
      auto got = read_some(fd_, std::span<char>(buffer_.get(), kBufferSize));
      if (!got) {
        // A closed write end is the ordinary end of the output.
        if (got.error().kind() != ErrorKind::BrokenPipe) return unexpected(std::move(got).error());
        at_end_ = true;
        continue;
      }
      begin_ = 0;
      end_ = *got;
      // A read of zero bytes is the end of the input; the next pass then leaves the loop.
      if (end_ == 0) at_end_ = true;
      continue;
    }

    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    if (newline == nullptr) {
      line.append(start, available);
      begin_ = end_;
      continue;
    }
    const auto length = static_cast<std::size_t>(newline - start);
    line.append(start, length);
    // Skips the newline as well: with begin_ at 10 and a length of 5, the next line starts at 16.
    begin_ += length + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return checked(std::move(line));
  }

  // Input that ends in a newline has no further line: "a\n" gives "a" and then the end.
  if (line.empty()) return std::optional<std::string>();
  // Unterminated bytes are a last line as they stand, a final "\r" included.
  return checked(std::move(line));
}

Expected<std::optional<std::string>> LineReader::checked(std::string line) {
  if (!is_valid_utf8(line)) {
    return unexpected(Error::custom(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  return std::optional<std::string>(std::move(line));
}

}  // namespace platform
