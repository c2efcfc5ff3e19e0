#pragma once

// Where parley keeps its state: $KIV_HOME (else $HOME/.kiv), and in it
//   parleyroom/<session>/info.json       the session's id
//                        listener.lock   held by the listener for its whole life
//                        stop-request    present while a stop is asked for
//                        tmp/            files being written, moved out when whole
//                        pending/        queued messages
//                        claimed/        messages being delivered, each locked by its consumer
//                        set-aside/      entries that were no message

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/expected.hpp"

namespace parley {

inline constexpr std::string_view kRoomFolder = "parleyroom";
inline constexpr std::string_view kInfoFile = "info.json";
inline constexpr std::string_view kListenerLockFile = "listener.lock";
inline constexpr std::string_view kStopRequestFile = "stop-request";
inline constexpr std::string_view kTmpFolder = "tmp";
inline constexpr std::string_view kPendingFolder = "pending";
inline constexpr std::string_view kClaimedFolder = "claimed";
inline constexpr std::string_view kSetAsideFolder = "set-aside";

// The longest session or sender name accepted; keeps paths well below PATH_MAX.
inline constexpr std::size_t kMaxNameLength = 100;

// One safe path component that cannot pass for an option: letters, digits,
// ".", "_", "-"; not beginning with "-"; not "." or ".."; at most
// kMaxNameLength bytes. Nothing else ever reaches a path.
bool is_safe_name(std::string_view name) noexcept;

// The state folder: $KIV_HOME, else $HOME/.kiv (empty values count as unset).
platform::Expected<std::filesystem::path> state_root();

}  // namespace parley
