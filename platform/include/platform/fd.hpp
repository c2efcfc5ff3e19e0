#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace platform {

// Sole owner of one file descriptor; closes it on destruction, ignoring errors.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }

  // Gives up ownership without closing.
  int release() noexcept;
  // Closes the held descriptor, if any, ignoring the outcome.
  void reset() noexcept;

 private:
  int fd_ = -1;
};

// The two ends of one pipe.
struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// A new pipe whose ends no child inherits (both close on exec).
Expected<Pipe> make_pipe();

// One read of up to buffer.size() bytes, retried on EINTR; 0 means end of input.
Expected<std::size_t> read_some(const UniqueFd& fd, std::span<char> buffer);

// Every byte up to the end of input.
Expected<std::string> read_all(const UniqueFd& fd);

// Writes every byte, retrying short writes and EINTR. A write that takes
// nothing fails with ErrorKind::WriteZero, "failed to write whole buffer".
Expected<void> write_all(const UniqueFd& fd, std::string_view bytes);

}  // namespace platform
