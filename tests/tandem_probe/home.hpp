#pragma once

#include <string>
#include <string_view>

#include "platform/temp_dir.hpp"

namespace probe {

inline constexpr std::string_view kLiveAgentIdsJson = R"({"ids":[],"last_used":""})";

// The bytes of .claude/settings.json for the given parley path: every
// backslash becomes "/", written as compact JSON with its members in order.
std::string settings_json(std::string_view parley_path);

// A fresh temporary home with .claude/settings.json and
// .claude/LIVE_AGENT_IDS.json written; a failed step fails the test.
platform::TempDir make_home();

}  // namespace probe
