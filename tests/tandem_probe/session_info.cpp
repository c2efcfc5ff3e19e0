/*
 * Reads the listener's info.json, parses it as a single JSON document and takes out the session
 * id, failing the test at the first step that does not succeed.
 */
#include "tandem_probe/session_info.hpp"

#include <nlohmann/json.hpp>

#include "harness/failure.hpp"
#include "tandem_probe/json_document.hpp"
#include "platform/files.hpp"

namespace probe {

std::string read_session_id(const std::filesystem::path& info_path, std::source_location where) {
  const std::string text = harness::expect(platform::read_text(info_path), "info.json missing", where);
  const nlohmann::json document = harness::expect(parse_json_document(text), "info.json parse", where);

  // Stays empty when the document is no object, the member is absent or its value is not a string,
  // such as 7; all three fail with the same message. An empty string is accepted.
  std::optional<std::string> session_id;
  if (document.is_object()) {
    const auto member = document.find("session_id");
    if (member != document.end() && member->is_string()) session_id = member->get<std::string>();
  }
  return harness::expect(std::move(session_id), "session_id field missing", where);
}

}  // namespace probe
