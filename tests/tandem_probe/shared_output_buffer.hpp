#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace probe {

// The listener's collected lines: one growing text behind one lock that
// carries a failed mark, owned jointly through std::shared_ptr.
class SharedOutputBuffer {
 public:
  static std::shared_ptr<SharedOutputBuffer> create();

  // Collector thread: the line and "\n" under one taking of the lock. A taking
  // that finds the failed mark fails the calling thread.
  void append_line(std::string_view line);

  // Test thread: the whole text. A taking that finds the failed mark fails
  // the test.
  std::string copy_out();
};

}  // namespace probe
