#pragma once

#include <filesystem>
#include <string_view>

#include "platform/expected.hpp"

namespace parley {

// The longest session or sender name accepted; keeps paths well below PATH_MAX.
inline constexpr std::size_t max_name_length = 100;

// One safe path component: letters, digits, ".", "_", "-"; not "." or "..";
// at most max_name_length bytes. Nothing else ever reaches a path.
bool is_safe_name(std::string_view name) noexcept;

// The state folder: $KIV_HOME, else $HOME/.kiv (empty values count as unset).
platform::Expected<std::filesystem::path> state_root();

// Where one session keeps its state, all inside parleyroom/<session>/.
struct SessionPaths {
  std::filesystem::path dir;
  std::filesystem::path info;          // info.json: the session's id
  std::filesystem::path tmp;           // files being written, renamed out when whole
  std::filesystem::path pending;       // queued messages
  std::filesystem::path claimed;       // messages a consumer has taken
  std::filesystem::path lock;          // held by the listener for its whole life
  std::filesystem::path stop_request;  // present while a stop is asked for
};

std::filesystem::path room_dir(const std::filesystem::path& root);

// `session` must be a safe name.
SessionPaths session_paths(const std::filesystem::path& root, std::string_view session);

}  // namespace parley
