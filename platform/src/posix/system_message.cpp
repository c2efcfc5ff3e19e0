#include "system_message.hpp"

#include <cstring>

namespace platform::detail {

// strerror is not thread-safe; the GNU strerror_r returns the text it chose.
std::string system_message(int code) {
  char buffer[256];
  return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace platform::detail
