#include "platform/line_reader.hpp"

#include <cstring>
#include <span>

#include "platform/utf8.hpp"

namespace platform {

LineReader::LineReader(UniqueFd fd)
    : fd_(std::move(fd)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

Expected<std::optional<std::string_view>> LineReader::next_line() {
  held_.clear();
  std::string_view line;
  for (;;) {
    if (begin_ == end_) {
      if (at_end_) {
        if (held_.empty()) return std::optional<std::string_view>();
        // Unterminated bytes are a last line as they stand, a final "\r" included.
        line = held_;
        break;
      }
      auto got = read_some(fd_, std::span<char>(buffer_.get(), kBufferSize));
      if (!got) {
        // A closed write end is the ordinary end of the output.
        if (got.error().kind() != ErrorKind::BrokenPipe) return unexpected(std::move(got).error());
        at_end_ = true;
        continue;
      }
      begin_ = 0;
      end_ = *got;
      if (end_ == 0) at_end_ = true;
      continue;
    }

    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    if (newline == nullptr) {
      held_.append(start, available);
      begin_ = end_;
      continue;
    }
    const auto length = static_cast<std::size_t>(newline - start);
    begin_ += length + 1;
    // A line that lies whole in the buffer is handed out from there, uncopied.
    line = std::string_view(start, length);
    if (!held_.empty()) {
      held_.append(line);
      line = held_;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    break;
  }

  if (!is_valid_utf8(line)) {
    return unexpected(Error::custom(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  return std::optional<std::string_view>(line);
}

}  // namespace platform
