#pragma once

// Paths to and from the UTF-8 that parley's text is. A path made from a plain
// std::string on Windows takes it for the ANSI code page, and turning such a
// path back into one can throw; the char8_t forms convert as UTF-8 everywhere.

#include <filesystem>
#include <string>
#include <string_view>

namespace parley {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace parley
