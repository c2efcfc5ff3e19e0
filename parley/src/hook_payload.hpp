#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace parley {

// The "session_id" of a hook payload {"session_id":"..."}: none when the
// payload is blank, has no such member, or has an empty one. Other members
// are skipped unread, so no payload takes more memory than its own text.
platform::Expected<std::optional<std::string>> id_from_payload(std::string_view payload);

}  // namespace parley
