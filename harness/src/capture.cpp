/*
 * Routes a thread's output to the capture held in its thread-local pointer, or to stderr when that
 * is null. CaptureScope swaps the pointer and later restores it, so nested scopes must end in
 * reverse order, on the thread that opened them.
 */
#include "harness/capture.hpp"

#include <unistd.h>

#include <cerrno>

namespace harness {

namespace {

thread_local std::shared_ptr<Capture> t_capture;

// Unbuffered, so a report is complete even if the process ends right after.
void write_stderr(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // A write may take only part of the text; the loop goes on with the rest.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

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
    write_stderr(text);
  }
}

CaptureScope::CaptureScope(std::shared_ptr<Capture> capture) : previous_(std::move(t_capture)) {
  t_capture = std::move(capture);
}

CaptureScope::~CaptureScope() { t_capture = std::move(previous_); }

}  // namespace harness
