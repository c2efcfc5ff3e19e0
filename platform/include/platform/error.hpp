#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What went wrong, coarse enough for callers to branch on.
enum class ErrorKind {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  InvalidInput,
  InvalidData,
  BrokenPipe,
  WriteZero,
  Interrupted,
  Json,
  Other,
};

// The kind's name as the enumerator spells it: "NotFound".
std::string_view kind_name(ErrorKind kind) noexcept;

// An error as a value: its kind, the system's (or our own) message, and the
// operating system's code when it reported one.
class Error {
 public:
  // An error the operating system reported through errno.
  static Error from_errno(int code);
#if defined(_WIN32)
  // An error Windows reported through GetLastError().
  static Error from_win32(std::uint32_t code);
#endif
  // An error of our own, with no system code.
  static Error custom(ErrorKind kind, std::string message);

  ErrorKind kind() const noexcept { return kind_; }
  const std::string& message() const noexcept { return message_; }
  std::optional<int> os_code() const noexcept { return os_code_; }

  // The same error with what was being done in front of its message:
  // "reading x: No such file or directory"; kind and code stay.
  Error in_context(std::string_view doing) const;

  // The one diagnostic form used everywhere, the kind always included:
  // "No such file or directory (os error 2, kind NotFound)", or for an error
  // of our own "invalid session name (kind InvalidInput)".
  std::string description() const;

 private:
  Error(ErrorKind kind, std::string message, std::optional<int> os_code)
      : kind_(kind), message_(std::move(message)), os_code_(os_code) {}

  ErrorKind kind_;
  std::string message_;
  std::optional<int> os_code_;
};

}  // namespace platform
