#include "harness/capture.hpp"

#include "platform/standard_streams.hpp"

namespace harness {

namespace {

thread_local std::shared_ptr<Capture> t_capture;

}  // namespace

void Capture::write(std::string_view text) {
  std::lock_guard lock(mutex_);
  text_.append(text);
}

std::string Capture::contents() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::shared_ptr<Capture> current_capture() { return t_capture; }

void write_output(std::string_view text) {
  if (t_capture) {
    t_capture->write(text);
  } else {
    // Unbuffered, so a report is complete even if the process ends right after.
    platform::write_standard_error(text);
  }
}

CaptureScope::CaptureScope(std::shared_ptr<Capture> capture) : previous_(std::move(t_capture)) {
  t_capture = std::move(capture);
}

CaptureScope::~CaptureScope() { t_capture = std::move(previous_); }

}  // namespace harness
