#include "tandem_probe/shared_output_buffer.hpp"

#include "harness/failure.hpp"
#include "platform/error.hpp"

namespace probe {

namespace {

// Past the first piece, each new one is reserved at this size in full.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

}  // namespace

std::shared_ptr<SharedOutputBuffer> SharedOutputBuffer::create() {
  return std::shared_ptr<SharedOutputBuffer>(new SharedOutputBuffer());
}

void SharedOutputBuffer::append_line(std::string_view line, std::source_location where) {
  with_lock(
      [this, line] {
        const std::size_t bytes = line.size() + 1;
        // A line and its "\n" stay in one piece; the first piece grows on its own,
        // so a short text takes no more room than it needs.
        if (pieces_.empty() || (!pieces_.back().empty() && pieces_.back().size() + bytes > kPieceBytes)) {
          const bool first = pieces_.empty();
          pieces_.emplace_back();
          if (!first) pieces_.back().reserve(bytes > kPieceBytes ? bytes : kPieceBytes);
        }
        pieces_.back().append(line);
        pieces_.back().push_back('\n');
        size_ += bytes;
      },
      where);
}

std::string SharedOutputBuffer::copy_out(std::source_location where) {
  return with_lock(
      [this] {
        std::string text;
        text.reserve(size_);
        for (const auto& piece : pieces_) text.append(piece);
        return text;
      },
      where);
}

void SharedOutputBuffer::fail_if_marked(const harness::MarkedMutex::Guard& guard, std::source_location where) {
  if (guard.found_marked()) {
    harness::fail_unexpected(platform::Error::custom(platform::ErrorKind::Other,
                                                     "the shared output buffer's lock was left marked by a failure"),
                             where);
  }
}

}  // namespace probe
