/*
 * Finds, opens and identifies sessions on disk. Opening goes down one folder at a time, from the
 * state folder to the room to the session, and the resulting Session carries the open folder that
 * the other functions work through. An open folder alone does not prove that a session exists:
 * require_info checks for the info file, which write_info puts in place. Lookup by id has no
 * index; it opens the room's entries in turn and compares the id stored in each.
 */
#include "parley/src/session.hpp"

#include <nlohmann/json.hpp>

#include "parley/src/diagnostics.hpp"
#include "parley/src/limits.hpp"
#include "parley/src/process.hpp"
#include "parley/src/random_id.hpp"
#include "parley/src/state_files.hpp"
#include "parley/src/state_layout.hpp"

namespace parley {

namespace {

platform::Unexpected no_such_session(std::string_view name, const std::string& why) {
  return platform::unexpected(platform::Error::custom(platform::ErrorKind::NotFound,
                                                      "session " + in_quotes(name) + " does not exist (" + why + ")"));
}

// parleyroom/ in the state folder; NotFound when either is missing.
platform::Expected<Folder> open_room(Missing missing, std::filesystem::path& room_path) {
  auto root_path = state_root();
  if (!root_path) return platform::unexpected(std::move(root_path).error());
  // Set before any folder is opened, so that open_session can name the path even when opening
  // fails.
  room_path = *root_path / kRoomFolder;
  auto root = Folder::open_path(*root_path, missing);
  if (!root) return platform::unexpected(std::move(root).error());
  return root->open_folder(kRoomFolder, missing);
}

// The id in a session folder's info.json; empty when it has none we can read.
std::string id_in(const Folder& session) {
  auto file = session.open_file(kInfoFile);
  if (!file) return {};
  auto text = read_file(*file, kMaxInfoBytes);
  if (!text || !*text) return {};
  // With exceptions off, malformed text gives a discarded value, which the is_object() test turns
  // away.
  const auto json = nlohmann::json::parse(**text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return {};
  const auto id = json.find("session_id");
  return id != json.end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

platform::Expected<Session> open_session(std::string_view name, Missing missing) {
  std::filesystem::path room_path;
  auto room = open_room(missing, room_path);
  if (!room) {
    // Only NotFound is reworded as a missing session; other errors keep their own cause. room_path
    // is filled in by now, since the one earlier failure, from state_root, is InvalidInput.
    if (room.error().kind() == platform::ErrorKind::NotFound) {
      return no_such_session(name, "no " + shown(room_path / std::string(name)));
    }
    return platform::unexpected(std::move(room).error());
  }
  auto folder = room->open_folder(name, missing);
  if (!folder) {
    if (folder.error().kind() == platform::ErrorKind::NotFound) {
      return no_such_session(name, "no " + shown(room->path_of(name)));
    }
    return platform::unexpected(std::move(folder).error());
  }
  return Session{std::string(name), std::move(*folder)};
}

platform::Expected<Folder> open_part(const Session& session, std::string_view part) {
  return session.folder.open_folder(part, Missing::Create);
}

platform::Expected<void> require_info(const Session& session) {
  auto info = session.folder.open_file(kInfoFile);
  if (info) return {};
  if (info.error().kind() == platform::ErrorKind::NotFound) {
    return no_such_session(session.name, "no " + shown(session.folder.path_of(kInfoFile)));
  }
  return platform::unexpected(std::move(info).error());
}

platform::Expected<std::string> write_info(const Session& session, std::chrono::milliseconds pulse) {
  // 16 bytes become 32 hex digits.
  auto id = random_hex(16);
  if (!id) return platform::unexpected(std::move(id).error());
  const nlohmann::json info = {
      {"session_id", *id},
      {"session", session.name},
      {"listener_pid", process_id()},
      {"pulse_interval_ms", pulse.count()},
  };
  auto tmp = open_part(session, kTmpFolder);
  if (!tmp) return platform::unexpected(std::move(tmp).error());
  // Replacing gives the session a new id on each call, so an id from an earlier call stops
  // matching. dump() throws on text that is not UTF-8, which a safe name, being plain ASCII,
  // cannot cause.
  auto written = write_atomically(*tmp, session.folder, kInfoFile, info.dump() + "\n", Replace::Yes);
  if (!written) return platform::unexpected(std::move(written).error());
  return id;
}

platform::Expected<Session> find_session_by_id(std::string_view session_id) {
  const auto none = platform::unexpected(
      platform::Error::custom(platform::ErrorKind::NotFound, "no session has id " + in_quotes(session_id)));
  // id_in returns an empty string for a folder without a readable id, so an empty `session_id`
  // would match the first such folder.
  if (session_id.empty()) return none;
  std::filesystem::path room_path;
  auto room = open_room(Missing::Fail, room_path);
  if (!room) {
    if (room.error().kind() == platform::ErrorKind::NotFound) return none;
    return platform::unexpected(std::move(room).error());
  }
  auto names = room->entry_names();
  if (!names) return platform::unexpected(std::move(names).error());
  for (const std::string& name : *names) {
    // These names come from the disk, not from a checked argument, so they must pass the same rule
    // before they are opened.
    if (!is_safe_name(name)) continue;
    // A link in parleyroom/ is no session of ours.
    auto folder = room->open_folder(name, Missing::Fail);
    // One entry that cannot be opened is passed over, so it does not hide the sessions after it.
    if (!folder) continue;
    if (id_in(*folder) == session_id) return Session{name, std::move(*folder)};
  }
  return none;
}

}  // namespace parley
