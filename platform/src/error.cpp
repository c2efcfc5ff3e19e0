/*
 * Builds Error values from errno codes or from the program's own messages, and renders them as
 * text. The errno path sorts the code into a coarse kind and keeps the number beside it; adding
 * context makes a new Error and carries both over.
 */
#include "platform/error.hpp"

#include <cerrno>

#include "system_message.hpp"

namespace platform {

namespace {

// Several codes may share a kind: EACCES and EPERM both give PermissionDenied, and a code not
// listed, such as ENOSPC, gives Other. Callers that must tell these apart need os_code().
ErrorKind kind_of_errno(int code) {
  switch (code) {
    case ENOENT:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::PermissionDenied;
    case EEXIST:
      return ErrorKind::AlreadyExists;
    case EINVAL:
      return ErrorKind::InvalidInput;
    case EPIPE:
      return ErrorKind::BrokenPipe;
    case EINTR:
      return ErrorKind::Interrupted;
    default:
      return ErrorKind::Other;
  }
}

}  // namespace

std::string_view kind_name(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::NotFound:
      return "NotFound";
    case ErrorKind::PermissionDenied:
      return "PermissionDenied";
    case ErrorKind::AlreadyExists:
      return "AlreadyExists";
    case ErrorKind::InvalidInput:
      return "InvalidInput";
    case ErrorKind::InvalidData:
      return "InvalidData";
    case ErrorKind::BrokenPipe:
      return "BrokenPipe";
    case ErrorKind::WriteZero:
      return "WriteZero";
    case ErrorKind::Interrupted:
      return "Interrupted";
    case ErrorKind::Json:
      return "Json";
    case ErrorKind::Other:
      return "Other";
  }
  // Reached only by a value that is no enumerator, since each enumerator returns above.
  return "Other";
}

Error Error::from_errno(int code) { return Error(kind_of_errno(code), detail::system_message(code), code); }

Error Error::custom(ErrorKind kind, std::string message) { return Error(kind, std::move(message), std::nullopt); }

// Contexts nest with the latest outermost: adding "b" and then "a" to "failed" gives "a: b:
// failed".
Error Error::in_context(std::string_view doing) const {
  std::string message(doing);
  message.append(": ");
  message.append(message_);
  return Error(kind_, std::move(message), os_code_);
}

std::string Error::description() const {
  std::string text = message_;
  text.append(" (");
  if (os_code_) text.append("os error " + std::to_string(*os_code_) + ", ");
  text.append("kind ");
  text.append(kind_name(kind_));
  text.append(")");
  return text;
}

}  // namespace platform
