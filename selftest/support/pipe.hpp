#pragma once

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/fd.hpp"

namespace selftest {

using Pipe = platform::Pipe;

// platform's pipe; aborts the test program when none can be made.
inline Pipe make_pipe() {
  auto pipe = platform::make_pipe();
  if (!pipe) std::abort();
  return std::move(*pipe);
}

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

}  // namespace selftest
