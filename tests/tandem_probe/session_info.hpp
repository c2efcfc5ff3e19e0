#pragma once

#include <filesystem>
#include <source_location>
#include <string>

namespace probe {

// The "session_id" text of the listener's info.json, read once. Fails the test
// with "info.json missing", "info.json parse" or "session_id field missing",
// at the caller's position.
std::string read_session_id(const std::filesystem::path& info_path,
                            std::source_location where = std::source_location::current());

}  // namespace probe
