#pragma once

#include <utility>

#include "platform/process.hpp"

namespace probe {

// A parley process the test holds. However the test leaves, the process is
// killed and reaped when this is released, so nothing the test started
// outlives it or runs on in a home folder that is being removed. Killing a
// process that has already been reaped, or that a wait found gone, does
// nothing.
class ReapedChild {
 public:
  explicit ReapedChild(platform::Child child) noexcept : child_(std::move(child)) {}
  ReapedChild(const ReapedChild&) = delete;
  ReapedChild& operator=(const ReapedChild&) = delete;
  ~ReapedChild() {
    // SIGKILL ends it promptly, so the wait is short; never wait on one the kill missed.
    if (child_.kill()) (void)child_.wait();
  }

  platform::Child& get() noexcept { return child_; }
  platform::Child* operator->() noexcept { return &child_; }

 private:
  platform::Child child_;
};

}  // namespace probe
