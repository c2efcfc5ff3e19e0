#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/expected.hpp"

namespace probe {

// The one JSON value that `text` holds. White space may stand around it;
// anything else, a NUL byte or a byte-order mark included, is an error. Every
// error, a number out of range included, names the line and column at which
// reading stopped, counted as the JSON library counts them.
platform::Expected<nlohmann::json> parse_json_document(std::string_view text);

}  // namespace probe
