#pragma once

#include <string>

#include "platform/error.hpp"

namespace parley {

// The error with what was being done in front: "reading x: No such file ... (os error 2, kind NotFound)".
inline platform::Error in_context(const std::string& doing, const platform::Error& error) {
  return error.in_context(doing);
}

inline platform::Error errno_in_context(const std::string& doing, int code) {
  return in_context(doing, platform::Error::from_errno(code));
}

}  // namespace parley
