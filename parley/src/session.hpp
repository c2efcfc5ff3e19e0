#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "parley/src/folder.hpp"
#include "platform/expected.hpp"

namespace parley {

// A session's folder, parleyroom/<name>/, held open: whatever is later done
// to the path, the session's files are reached through this folder.
struct Session {
  std::string name;
  Folder folder;
};

// Opens the session's folder. Missing::Create makes it (with the state folder
// and parleyroom/ when missing); Missing::Fail reports a session that is not
// there as NotFound. A link in place of parleyroom/ or of the session's
// folder is refused. `name` must be a safe name.
platform::Expected<Session> open_session(std::string_view name, Missing missing);

// One of the session's own folders (tmp/, pending/, ...), made again when it
// is missing, so that a removed folder never stops the session working.
platform::Expected<Folder> open_part(const Session& session, std::string_view part);

// A session exists once its info.json does.
platform::Expected<void> require_info(const Session& session);

// Writes a fresh info.json atomically: "session_id", 128 random bits in hex,
// with the session's name, the listener's pid and its pulse interval.
// Returns the new id.
platform::Expected<std::string> write_info(const Session& session, std::chrono::milliseconds pulse);

// The session whose info.json holds `session_id`; NotFound when none does.
platform::Expected<Session> find_session_by_id(std::string_view session_id);

}  // namespace parley
