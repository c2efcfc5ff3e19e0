#include "parley/src/std_streams.hpp"

#include <algorithm>

#include "platform/fd.hpp"
#include "parley/src/windows/win32.hpp"

namespace parley {

namespace {

// The standard streams belong to the process: borrowed, never closed. A
// stream the process was started without has a null handle.
class Borrowed {
 public:
  explicit Borrowed(DWORD which) noexcept : handle_(::GetStdHandle(which)) {}
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  ~Borrowed() { handle_.release(); }

  const platform::UniqueFd& get() const noexcept { return handle_; }
  bool is_console() const noexcept {
    DWORD mode = 0;
    return handle_.valid() && ::GetConsoleMode(handle_.get(), &mode);
  }

 private:
  platform::UniqueFd handle_;
};

// A console takes UTF-16; bytes written to it would be read in its code page.
platform::Expected<void> write_console(const Borrowed& console, std::string_view bytes) {
  constexpr std::size_t kChunk = 8192;
  const std::wstring text = win32::to_wide_lossy(bytes);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t count = std::min(kChunk, text.size() - at);
    // Never a surrogate pair split between two writes.
    if (at + count < text.size() && IS_HIGH_SURROGATE(text[at + count - 1])) --count;
    DWORD written = 0;
    if (!::WriteConsoleW(console.get().get(), text.data() + at, static_cast<DWORD>(count), &written, nullptr)) {
      return platform::unexpected(platform::Error::from_win32(::GetLastError()));
    }
    if (written == 0) {
      return platform::unexpected(
          platform::Error::custom(platform::ErrorKind::WriteZero, "failed to write whole buffer"));
    }
    at += written;
  }
  return {};
}

platform::Expected<void> write_to(DWORD which, std::string_view bytes) {
  const Borrowed stream(which);
  if (stream.is_console()) return write_console(stream, bytes);
  return platform::write_all(stream.get(), bytes);
}

}  // namespace

platform::Expected<std::size_t> read_stdin_some(std::span<char> buffer) {
  const Borrowed in(STD_INPUT_HANDLE);
  // No standard input reads as an empty one, as /dev/null stands in on POSIX.
  if (!in.get().valid()) return std::size_t{0};
  return platform::read_some(in.get(), buffer);
}

platform::Expected<void> write_stdout(std::string_view bytes) { return write_to(STD_OUTPUT_HANDLE, bytes); }

void write_stderr(std::string_view bytes) noexcept {
  try {
    (void)write_to(STD_ERROR_HANDLE, bytes);
  } catch (...) {
    // Out of memory for a console's UTF-16: nowhere left to say so.
  }
}

}  // namespace parley
