#pragma once

#include <filesystem>
#include <string>

namespace probe {

// The "session_id" text of the listener's info.json, read once. Fails the test
// with "info.json missing", "info.json parse" or "session_id field missing".
std::string read_session_id(const std::filesystem::path& info_path);

}  // namespace probe
