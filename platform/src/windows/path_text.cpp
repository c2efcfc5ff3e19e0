#include "platform/path_text.hpp"

#include "platform/utf8.hpp"
#include "win32.hpp"

namespace platform {

std::filesystem::path path_from_utf8(std::string_view text) {
  auto wide = win32::to_wide(replace_invalid_utf8(text));
  return wide ? std::filesystem::path(std::move(*wide)) : std::filesystem::path();
}

std::string path_to_utf8(const std::filesystem::path& path) { return win32::to_utf8(path.native()); }

}  // namespace platform
