#include <system_error>

#include "system_message.hpp"
#include "win32.hpp"

namespace platform {

namespace {

ErrorKind kind_of_win32(std::uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ErrorKind::NotFound;
    case ERROR_ACCESS_DENIED:
      return ErrorKind::PermissionDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::AlreadyExists;
    case ERROR_INVALID_PARAMETER:
      return ErrorKind::InvalidInput;
    // A read whose writers are gone, a write whose reader is gone.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return ErrorKind::BrokenPipe;
    case ERROR_OPERATION_ABORTED:
      return ErrorKind::Interrupted;
    default:
      return ErrorKind::Other;
  }
}

// The system's own wording, without the line break it ends with.
std::string win32_message(std::uint32_t code) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "Unknown error " + std::to_string(code);
  std::wstring_view message(text, length);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.remove_suffix(1);
  }
  std::string narrow = win32::to_utf8(message);
  ::LocalFree(text);
  return narrow;
}

}  // namespace

namespace detail {

// The C runtime's strerror keeps its text per thread.
std::string system_message(int code) { return std::generic_category().message(code); }

}  // namespace detail

Error Error::from_win32(std::uint32_t code) {
  return Error(kind_of_win32(code), win32_message(code), static_cast<int>(code));
}

}  // namespace platform
