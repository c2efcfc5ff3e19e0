#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.hpp"

namespace probe {

using EnvironmentPairs = std::vector<std::pair<std::string, std::string>>;

// The build setting as a path.
std::filesystem::path parley_path();

// A parley command with the test's environment: HOME and USERPROFILE set to
// `home`, KIV_HOME to `home` joined with ".kiv", in that order.
platform::Command parley_command(const std::filesystem::path& home);

// Starts parley with `args`, the test's environment and then `extra`, stdout
// and stderr piped, stdin inherited; fails the test with "spawn failed" at
// the caller's position.
platform::Child spawn_parley(const std::filesystem::path& home, const std::vector<std::string>& args,
                             const EnvironmentPairs& extra,
                             std::source_location where = std::source_location::current());

}  // namespace probe
