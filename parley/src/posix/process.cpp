/*
 * Sets up the process's signal and stream state, and gives the rest of the program its arguments,
 * environment and pid as plain C++ values.
 */
#include "parley/src/process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace parley {

void prepare_process() noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    // Only EBADF means the descriptor is closed; after any other result the stream is left alone.
    if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    // Read-only, so a write to a closed standard output still fails (EBADF).
    const int stand_in = ::open("/dev/null", O_RDONLY);
    // open returns the lowest free number, so it usually lands on `stream` itself and must then
    // stay open.
    if (stand_in >= 0 && stand_in != stream) {
      ::dup2(stand_in, stream);
      ::close(stand_in);
    }
  }
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

long process_id() noexcept { return static_cast<long>(::getpid()); }

}  // namespace parley
