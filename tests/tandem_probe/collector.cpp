#include "tandem_probe/collector.hpp"

#include <optional>
#include <utility>

#include "harness/failure.hpp"
#include "platform/line_reader.hpp"

namespace probe {

void stream_collector(std::shared_ptr<SharedOutputBuffer> buffer, platform::UniqueFd listener_output,
                      std::source_location where) {
  // Declared after the parameters, so the read end closes before the buffer
  // reference goes, on every way out.
  platform::LineReader reader(std::move(listener_output));
  for (;;) {
    // Read without the lock, so that a blocking read never holds up a copy.
    auto line = reader.next_line();
    // The end, a read error and invalid UTF-8 all stop the collection quietly;
    // what was appended stays.
    if (!line || !*line) return;
    buffer->append_line(**line, where);
  }
}

harness::JoinHandle start_collector(std::shared_ptr<SharedOutputBuffer> buffer, platform::UniqueFd listener_output,
                                    std::source_location where) {
  // When no thread starts, the callable dies inside spawn_thread, releasing
  // the reference and closing the read end before the failure is raised.
  return harness::expect(
      harness::spawn_thread(std::nullopt,
                            [buffer = std::move(buffer), output = std::move(listener_output), where]() mutable {
                              stream_collector(std::move(buffer), std::move(output), where);
                            }),
      "failed to spawn thread", where);
}

}  // namespace probe
