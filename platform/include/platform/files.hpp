#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace platform {

// Creates the folder and every missing parent.
Expected<void> create_dir_all(const std::filesystem::path& path);

// Creates or replaces the file and writes the bytes in full.
Expected<void> write_file(const std::filesystem::path& path, std::string_view bytes);

// The whole file as UTF-8 text; content that is not valid UTF-8 is an
// InvalidData error.
Expected<std::string> read_text(const std::filesystem::path& path);

}  // namespace platform
