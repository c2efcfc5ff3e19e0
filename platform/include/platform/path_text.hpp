#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Paths to and from UTF-8 text. On Windows the narrow forms of
// std::filesystem::path (a std::string, .string()) take the ANSI code page,
// which cannot hold every character, so a path that comes from UTF-8 text or
// goes into it (an environment value, a setting, a message) passes through
// these. Ill-formed UTF-8 (and on Windows an unpaired surrogate) comes
// through with U+FFFD in its place on Windows, unchanged elsewhere.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace platform
