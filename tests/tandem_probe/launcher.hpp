#pragma once

// How the probe reaches parley: the executable, the home as parley lays it
// out, and the shape of each command the scenario runs.

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tandem_probe/child_result.hpp"
#include "platform/process.hpp"

namespace probe {

using EnvironmentPairs = std::vector<std::pair<std::string, std::string>>;

// The build setting as a path.
std::filesystem::path parley_path();

// parley's state folder inside a home, the one KIV_HOME names: `home` joined
// with ".kiv", so no second separator after a home that ends in one.
std::filesystem::path state_folder(const std::filesystem::path& home);

// Where the listener of `session` writes its info.json.
std::filesystem::path info_path(const std::filesystem::path& home, std::string_view session);

// The listener's arguments: poll <session> listen --setup --pulse-interval 10.
std::vector<std::string> listener_arguments(const std::string& session);

// Every command below has the test's environment: HOME and USERPROFILE set
// to the home, KIV_HOME to its state folder, in that order.

// "send <session> racesender", its three streams piped.
platform::Command send_command(const std::filesystem::path& home, const std::string& session);

// "hook-check" with PARLEY_SESSION_ID set to the id, its three streams piped.
platform::Command hook_check_command(const std::filesystem::path& home, std::string_view session_id);

// "stop <session>", its streams left to the run to completion.
platform::Command stop_command(const std::filesystem::path& home, const std::string& session);

// Starts parley with `args`, the test's environment and then `extra`, stdout
// and stderr piped, stdin inherited; fails the test with "spawn failed" at
// the caller's position.
platform::Child spawn_parley(const std::filesystem::path& home, const std::vector<std::string>& args,
                             const EnvironmentPairs& extra,
                             std::source_location where = std::source_location::current());

// Sends the one message, the marker and a line feed, and collects the send's
// result; its steps fail the test at the caller's position with "spawn send
// failed", "deliver stdin missing", "write to deliver stdin failed" and "wait
// send failed". A non-zero exit code is returned, not raised.
ChildResult send_message(const std::filesystem::path& home, const std::string& session, const std::string& marker,
                         std::source_location where = std::source_location::current());

// Runs the stop command to completion and ignores its result; only a failed
// read of its outputs fails the test, at the caller's position.
void request_stop(const std::filesystem::path& home, const std::string& session,
                  std::source_location where = std::source_location::current());

}  // namespace probe
