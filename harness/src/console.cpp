#include "console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace harness {

platform::Expected<Console> Console::standard_output() {
  // A descriptor of our own, so the report never closes the process's stdout.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return platform::unexpected(platform::Error::from_errno(errno));
  return Console(platform::UniqueFd(fd));
}

void Console::write(std::string_view text) {
  if (error_ || text.empty()) return;
  if (!fd_) {
    collected_.append(text);
    return;
  }
  if (auto written = platform::write_all(fd_, text); !written) error_ = std::move(written).error();
}

bool Console::is_terminal() const noexcept { return fd_ && ::isatty(fd_.get()) == 1; }

}  // namespace harness
