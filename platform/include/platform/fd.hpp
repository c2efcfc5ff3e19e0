#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace platform {

// What the system hands out for an open file or pipe end.
#if defined(_WIN32)
using NativeHandle = void*;  // a HANDLE
#else
using NativeHandle = int;  // a file descriptor
#endif

// Sole owner of one file descriptor (a HANDLE on Windows); closes it on
// destruction, ignoring errors.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(NativeHandle fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  NativeHandle get() const noexcept { return fd_; }
#if defined(_WIN32)
  // Both forms of "no handle" that Windows calls return.
  bool valid() const noexcept { return fd_ != nullptr && fd_ != reinterpret_cast<void*>(-1); }
#else
  bool valid() const noexcept { return fd_ >= 0; }
#endif
  explicit operator bool() const noexcept { return valid(); }

  // Gives up ownership without closing.
  NativeHandle release() noexcept;
  // Closes the held descriptor, if any, ignoring the outcome.
  void reset() noexcept;

 private:
#if defined(_WIN32)
  NativeHandle fd_ = nullptr;
#else
  NativeHandle fd_ = -1;
#endif
};

// The two ends of one pipe.
struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// A new pipe whose ends no child inherits (both close on exec).
Expected<Pipe> make_pipe();

// One read of up to buffer.size() bytes, retried on EINTR; 0 means end of
// input (on Windows also a pipe whose writers are all gone).
Expected<std::size_t> read_some(const UniqueFd& fd, std::span<char> buffer);

// Every byte up to the end of input.
Expected<std::string> read_all(const UniqueFd& fd);

// Writes every byte, retrying short writes and EINTR. A write that takes
// nothing fails with ErrorKind::WriteZero, "failed to write whole buffer".
Expected<void> write_all(const UniqueFd& fd, std::string_view bytes);

}  // namespace platform
