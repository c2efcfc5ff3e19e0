/*
 * Builds Error values from errno codes or from the program's own messages and renders them as
 * text. An errno code is kept beside its coarse kind, so no detail is lost when several codes
 * share one.
 */
#include "platform/error.hpp"

#include <cerrno>
#include <cstring>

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
    // ENOSPC, for example, becomes Other, but os_code() still tells it apart.
    default: return ErrorKind::Other;
  }
}

// strerror is not thread-safe; the GNU strerror_r returns the text it chose.
std::string errno_text(int code) {
  char buffer[256];
  // The returned pointer may refer to `buffer` or to a fixed string; converting to std::string
  // copies the text before `buffer` goes away.
  return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

Error Error::from_errno(int code) { return Error(kind_of_errno(code), errno_text(code), code); }

Error Error::custom(ErrorKind kind, std::string message) {
  return Error(kind, std::move(message), std::nullopt);
}

std::string Error::description() const {
  // Only errors from errno carry a code, so custom ones end here with the bare message.
  if (!os_code_) return message_;
  return message_ + " (os error " + std::to_string(*os_code_) + ")";
}

}  // namespace platform
