#pragma once

#include <memory>
#include <string>
#include <utility>

#include "harness/capture.hpp"
#include "harness/failure.hpp"

namespace selftest {

// What running a step left: whether it failed, its message and the report
// that landed in the capture.
struct Raised {
  bool failed = false;
  std::string message;
  std::string report;
};

// Runs `step` on the calling thread with a fresh capture and catches the
// failure it may raise, as a thread boundary would.
template <class F>
Raised run_capturing(F&& step) {
  auto capture = std::make_shared<harness::Capture>();
  Raised raised;
  {
    harness::CaptureScope scope(capture);
    try {
      std::forward<F>(step)();
    } catch (const harness::Failure& failure) {
      raised.failed = true;
      raised.message = failure.message;
    }
  }
  raised.report = capture->contents();
  return raised;
}

}  // namespace selftest
