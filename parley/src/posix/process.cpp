#include "process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace parley {

void prepare_process() noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    // Read-only, so a write to a closed standard output still fails (EBADF).
    const int stand_in = ::open("/dev/null", O_RDONLY);
    if (stand_in >= 0 && stand_in != stream) {
      ::dup2(stand_in, stream);
      ::close(stand_in);
    }
  }
}

long process_id() noexcept { return static_cast<long>(::getpid()); }

}  // namespace parley
