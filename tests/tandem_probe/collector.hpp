#pragma once

#include <memory>
#include <source_location>

#include "harness/thread.hpp"
#include "platform/fd.hpp"
#include "tandem_probe/shared_output_buffer.hpp"

namespace probe {

// The collector's body: every line of the listener's output, appended to the
// buffer until the output ends, a read fails, or a line is not valid UTF-8.
// A failed append is reported at `where`.
void stream_collector(std::shared_ptr<SharedOutputBuffer> buffer, platform::UniqueFd listener_output,
                      std::source_location where = std::source_location::current());

// Starts stream_collector on an unnamed thread that inherits the test's
// capture; fails the test with "failed to spawn thread". The thread's own
// failures name the caller's position too, where the collector was started.
harness::JoinHandle start_collector(std::shared_ptr<SharedOutputBuffer> buffer, platform::UniqueFd listener_output,
                                    std::source_location where = std::source_location::current());

}  // namespace probe
