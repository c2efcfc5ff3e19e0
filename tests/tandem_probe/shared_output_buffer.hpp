#pragma once

#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/marked_mutex.hpp"

namespace probe {

// The listener's collected lines: one growing text behind one lock that
// carries a failed mark, owned jointly through std::shared_ptr.
class SharedOutputBuffer {
 public:
  static std::shared_ptr<SharedOutputBuffer> create();

  // Collector thread: the line and "\n" under one taking of the lock. A taking
  // that finds the failed mark fails the calling thread at `where`.
  void append_line(std::string_view line, std::source_location where = std::source_location::current());

  // Test thread: the whole text. A taking that finds the failed mark fails
  // the test at `where`.
  std::string copy_out(std::source_location where = std::source_location::current());

 private:
  friend struct SharedOutputBufferTestAccess;  // provokes a failure under the lock

  SharedOutputBuffer() = default;

  // Runs `step` under one taking of the lock, unless the taking finds the
  // mark. A failure raised by `step` marks the lock.
  template <class F>
  decltype(auto) with_lock(F&& step, std::source_location where = std::source_location::current()) {
    auto guard = lock_.lock();
    fail_if_marked(guard, where);
    return std::forward<F>(step)();
  }

  static void fail_if_marked(const harness::MarkedMutex::Guard& guard, std::source_location where);

  harness::MarkedMutex lock_;
  // The text, in pieces: growing it never moves what was collected, so a long
  // run neither copies its text over and over nor holds two copies at once.
  std::vector<std::string> pieces_;
  std::size_t size_ = 0;
};

}  // namespace probe
