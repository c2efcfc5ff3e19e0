#include "platform/error.hpp"

#include <cerrno>

#include "system_message.hpp"

namespace platform {

namespace {

ErrorKind kind_of_errno(int code) {
  switch (code) {
    case ENOENT: return ErrorKind::NotFound;
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EINVAL: return ErrorKind::InvalidInput;
    case EPIPE: return ErrorKind::BrokenPipe;
    case EINTR: return ErrorKind::Interrupted;
    default: return ErrorKind::Other;
  }
}

}  // namespace

Error Error::from_errno(int code) { return Error(kind_of_errno(code), errno_message(code), code); }

Error Error::custom(ErrorKind kind, std::string message) {
  return Error(kind, std::move(message), std::nullopt);
}

std::string Error::description() const {
  if (!os_code_) return message_;
  return message_ + " (os error " + std::to_string(*os_code_) + ")";
}

}  // namespace platform
