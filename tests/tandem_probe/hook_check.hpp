#pragma once

#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

namespace probe {

struct HookCheckResult {
  std::string output;  // stdout, invalid UTF-8 replaced
  std::int32_t exit_code;
};

// {"session_id":"<id>"}: compact, no newline, the id as a JSON string.
std::string hook_payload(std::string_view session_id);

// Runs "parley hook-check" for the session: PARLEY_SESSION_ID in its
// environment and the payload on its stdin. A non-zero exit code is returned,
// not raised; every other failed step fails the test at the caller's position.
HookCheckResult run_hook_check(const std::filesystem::path& home, std::string_view session_id,
                               std::source_location where = std::source_location::current());

}  // namespace probe
