#include "session_info.hpp"

#include <nlohmann/json.hpp>

#include "harness/failure.hpp"
#include "platform/files.hpp"

namespace probe {

namespace {

// White space may stand around the one value; anything else after it is an error.
platform::Expected<nlohmann::json> parse_json(const std::string& text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {  // a syntax error, or a number out of range
    return platform::unexpected(platform::Error::custom(platform::ErrorKind::Json, error.what()));
  }
}

}  // namespace

std::string read_session_id(const std::filesystem::path& info_path) {
  const std::string text = harness::expect(platform::read_text(info_path), "info.json missing");
  const nlohmann::json document = harness::expect(parse_json(text), "info.json parse");

  std::optional<std::string> session_id;
  if (document.is_object()) {
    const auto member = document.find("session_id");
    if (member != document.end() && member->is_string()) session_id = member->get<std::string>();
  }
  return harness::expect(std::move(session_id), "session_id field missing");
}

}  // namespace probe
