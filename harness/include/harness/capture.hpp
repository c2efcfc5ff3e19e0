#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace harness {

// One test's captured output. Threads of the test write to it concurrently.
class Capture {
 public:
  void write(std::string_view text);
  std::string contents() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// The calling thread's capture; null means output goes straight to stderr.
std::shared_ptr<Capture> current_capture();

// Writes to the calling thread's capture, or to stderr when it has none.
void write_output(std::string_view text);

// Sets the calling thread's capture for its lifetime and restores the previous one.
class CaptureScope {
 public:
  explicit CaptureScope(std::shared_ptr<Capture> capture);
  ~CaptureScope();
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

 private:
  std::shared_ptr<Capture> previous_;
};

}  // namespace harness
