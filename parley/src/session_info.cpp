/*
 * Creates, checks and looks up sessions, each of which is a folder identified by the info.json
 * inside it. create_session_folders has to come before write_session_info, because the atomic
 * write needs tmp/ to exist. require_session tests only that info.json is present, while
 * find_session_by_id scans the session folders and parses each info.json until an id matches.
 */
#include "session_info.hpp"

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "error_context.hpp"
#include "random_id.hpp"
#include "state_files.hpp"

namespace parley {

namespace {

// The id in an info.json, or empty when the file is missing or is not ours.
std::string id_in(const std::filesystem::path& info) {
  auto text = read_whole_file(info);
  if (!text) return {};
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // ends in the empty result below.
  const auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return {};
  const auto id = json.find("session_id");
  return id != json.end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

platform::Expected<void> create_session_folders(const SessionPaths& session) {
  // create_directories also makes missing parents, so the session folder itself appears along with
  // tmp/.
  for (const auto* dir : {&session.tmp, &session.pending, &session.claimed}) {
    std::error_code error;
    std::filesystem::create_directories(*dir, error);
    if (error) return platform::unexpected(errno_in_context("creating " + dir->string(), error.value()));
  }
  return {};
}

platform::Expected<std::string> write_session_info(const SessionPaths& session,
                                                   std::string_view name,
                                                   std::chrono::milliseconds pulse) {
  auto id = random_hex(16);
  if (!id) return platform::unexpected(std::move(id).error());
  // A braced list of pairs that each start with a string becomes a JSON object. The pid is that of
  // the calling process, so the listener has to make this call itself.
  const nlohmann::json info = {
      {"session_id", *id},
      {"session", std::string(name)},
      {"listener_pid", static_cast<long>(::getpid())},
      {"pulse_interval_ms", pulse.count()},
  };
  // The rename replaces an earlier info.json, so from then on the session is found only under the
  // new id.
  if (auto written = write_atomically(session.tmp, session.info, info.dump() + "\n"); !written) {
    return platform::unexpected(std::move(written).error());
  }
  return id;
}

platform::Expected<void> require_session(const SessionPaths& session, std::string_view name) {
  if (::access(session.info.c_str(), F_OK) == 0) return {};
  // Building the message below may change errno, so it is saved first.
  const int code = errno;
  if (code == ENOENT) {
    return platform::unexpected(platform::Error::custom(
        platform::ErrorKind::NotFound,
        "session '" + std::string(name) + "' does not exist (no " + session.info.string() + ")"));
  }
  return platform::unexpected(errno_in_context("checking " + session.info.string(), code));
}

platform::Expected<SessionPaths> find_session_by_id(const std::filesystem::path& root,
                                                    std::string_view session_id) {
  const std::filesystem::path room = room_dir(root);
  std::error_code error;
  std::filesystem::directory_iterator entries(room, error);
  // A missing room folder only means that no session was ever created, so it falls through to
  // NotFound; other failures are reported as they are.
  if (error && error != std::errc::no_such_file_or_directory) {
    return platform::unexpected(errno_in_context("listing " + room.string(), error.value()));
  }
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    // session_paths accepts only safe names, so stray entries are passed over.
    if (!is_safe_name(name)) continue;
    SessionPaths session = session_paths(root, name);
    // id_in returns an empty string for an unreadable or foreign info.json, so without the first
    // test an empty `session_id` would match such a folder.
    if (!session_id.empty() && id_in(session.info) == session_id) return session;
  }
  if (error && error != std::errc::no_such_file_or_directory) {
    return platform::unexpected(errno_in_context("listing " + room.string(), error.value()));
  }
  return platform::unexpected(platform::Error::custom(
      platform::ErrorKind::NotFound, "no session has id '" + std::string(session_id) + "'"));
}

}  // namespace parley
