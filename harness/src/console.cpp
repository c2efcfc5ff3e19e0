#include "console.hpp"

#include "platform/standard_streams.hpp"

namespace harness {

platform::Expected<Console> Console::standard_output() {
  // A descriptor of our own, so the report never closes the process's stdout.
  auto fd = platform::duplicate_standard_output();
  if (!fd) return platform::unexpected(std::move(fd).error());
  return Console(std::move(*fd));
}

void Console::write(std::string_view text) {
  if (error_ || text.empty()) return;
  if (!fd_) {
    collected_.append(text);
    return;
  }
  if (auto written = platform::write_text(fd_, text); !written) error_ = std::move(written).error();
}

bool Console::shows_colour() const noexcept { return platform::shows_colour(fd_); }

}  // namespace harness
