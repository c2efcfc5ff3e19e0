#include "shared_output_buffer.hpp"

#include "harness/failure.hpp"
#include "platform/error.hpp"

namespace probe {

std::shared_ptr<SharedOutputBuffer> SharedOutputBuffer::create() {
  return std::shared_ptr<SharedOutputBuffer>(new SharedOutputBuffer());
}

void SharedOutputBuffer::append_line(std::string_view line) {
  with_text([line](std::string& text) {
    text.append(line);
    text.push_back('\n');
  });
}

std::string SharedOutputBuffer::copy_out() {
  return with_text([](const std::string& text) { return text; });
}

void SharedOutputBuffer::fail_if_marked(const harness::MarkedMutex::Guard& guard) {
  if (guard.found_marked()) {
    harness::fail_unexpected(platform::Error::custom(
        platform::ErrorKind::Other, "the shared output buffer's lock was left marked by a failure"));
  }
}

}  // namespace probe
