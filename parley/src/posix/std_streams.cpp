/*
 * Connects the standard descriptors to the platform layer's read and write calls. Each function
 * wraps its descriptor for the length of one call, so nothing is kept between calls.
 */
#include "parley/src/std_streams.hpp"

#include <unistd.h>

#include "platform/fd.hpp"

namespace parley {

namespace {

// The standard streams belong to the process: borrowed, never closed.
class Borrowed {
 public:
  explicit Borrowed(int fd) noexcept : fd_(fd) {}
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  // Without release(), the UniqueFd member would close the standard stream at the end of every
  // call.
  ~Borrowed() { fd_.release(); }

  const platform::UniqueFd& get() const noexcept { return fd_; }

 private:
  platform::UniqueFd fd_;
};

}  // namespace

platform::Expected<std::size_t> read_stdin_some(std::span<char> buffer) {
  const Borrowed in(STDIN_FILENO);
  return platform::read_some(in.get(), buffer);
}

platform::Expected<void> write_stdout(std::string_view bytes) {
  const Borrowed out(STDOUT_FILENO);
  return platform::write_all(out.get(), bytes);
}

void write_stderr(std::string_view bytes) noexcept {
  const Borrowed err(STDERR_FILENO);
  (void)platform::write_all(err.get(), bytes);
}

}  // namespace parley
