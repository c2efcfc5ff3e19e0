#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/expected.hpp"
#include "state_paths.hpp"

namespace parley {

// Makes the session's folders (the session folder and its tmp/, pending/,
// claimed/), keeping whatever is already there.
platform::Expected<void> create_session_folders(const SessionPaths& session);

// Writes a fresh info.json atomically: "session_id", 128 random bits in hex,
// with the session's name, the listener's pid and its pulse interval.
// Returns the new id.
platform::Expected<std::string> write_session_info(const SessionPaths& session,
                                                   std::string_view name,
                                                   std::chrono::milliseconds pulse);

// A session exists once its info.json does.
platform::Expected<void> require_session(const SessionPaths& session, std::string_view name);

// The session whose info.json holds `session_id`; NotFound when none does.
platform::Expected<SessionPaths> find_session_by_id(const std::filesystem::path& root,
                                                    std::string_view session_id);

}  // namespace parley
