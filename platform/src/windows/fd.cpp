#include "platform/fd.hpp"

#include <algorithm>
#include <limits>

#include "win32.hpp"

namespace platform {

namespace {

// ReadFile and WriteFile take a DWORD count.
constexpr std::size_t kMaxTransfer = std::numeric_limits<DWORD>::max();

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

NativeHandle UniqueFd::release() noexcept {
  NativeHandle handle = fd_;
  fd_ = nullptr;
  return handle;
}

void UniqueFd::reset() noexcept {
  if (valid()) ::CloseHandle(fd_);
  fd_ = nullptr;
}

// Handles made without inheritance: no child holds them unless a start passes one on.
Expected<Pipe> make_pipe() {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 64 * 1024)) return unexpected(win32::last_error());
  return Pipe{UniqueFd(read_end), UniqueFd(write_end)};
}

Expected<std::size_t> read_some(const UniqueFd& fd, std::span<char> buffer) {
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
  if (::ReadFile(fd.get(), buffer.data(), wanted, &got, nullptr)) return static_cast<std::size_t>(got);
  const DWORD code = ::GetLastError();
  // A pipe whose every write end is closed reports this in place of a read of 0.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::size_t{0};
  return unexpected(Error::from_win32(code));
}

Expected<void> write_all(const UniqueFd& fd, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto now = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    if (!::WriteFile(fd.get(), bytes.data(), now, &written, nullptr)) return unexpected(win32::last_error());
    if (written == 0) {
      return unexpected(Error::custom(ErrorKind::WriteZero, "failed to write whole buffer"));
    }
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace platform
