#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#if defined(_WIN32)
#include "support/windows.hpp"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "platform/fd.hpp"

namespace selftest {

using Pipe = platform::Pipe;

// platform's pipe; aborts the test program when none can be made.
inline Pipe make_pipe() {
  auto pipe = platform::make_pipe();
  if (!pipe) std::abort();
  return std::move(*pipe);
}

#if defined(_WIN32)

// Given the write end: gives the reader time to take what was written, so
// that the next write likely reaches it in a read of its own. The write end of
// an anonymous pipe tells nothing of unread bytes (Wine counts none), so this
// is a pause; a test's outcome must not depend on where its reads split.
inline void wait_until_drained(const platform::UniqueFd&) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

#else

// Given the write end: waits until the reader has taken every byte written so
// far, so that the next write reaches it in a read of its own; returns at
// once when the read end is closed.
inline void wait_until_drained(const platform::UniqueFd& write_end) {
  for (;;) {
    pollfd state{write_end.get(), POLLOUT, 0};
    if (::poll(&state, 1, 0) < 0 || (state.revents & POLLERR) != 0) return;
    int pending = 0;
    if (::ioctl(write_end.get(), FIONREAD, &pending) != 0 || pending == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

#endif

}  // namespace selftest
