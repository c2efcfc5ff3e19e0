#include "tandem_probe/home.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tandem_probe/build_setting.hpp"
#include "harness/failure.hpp"
#include "platform/files.hpp"

namespace probe {

std::string settings_json(std::string_view parley_path) {
  std::string path(parley_path);
  std::replace(path.begin(), path.end(), '\\', '/');

  // The library's writer, not pasted text, so a quote or a control character
  // in the path still gives valid JSON; ordered_json keeps the members in the
  // order the agent host writes them.
  nlohmann::ordered_json settings;
  settings["env"]["PARLEY"] = path;
  settings["env"]["LIVE"] = path + " live";
  settings["hooks"] = nlohmann::ordered_json::object();
  // Bytes that are not UTF-8 become U+FFFD rather than throwing.
  return settings.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Home make_home(std::source_location where) {
  Home home(harness::unwrap(platform::TempDir::create(), where));
  const auto claude = home.path() / ".claude";
  harness::unwrap(platform::create_dir_all(claude), where);
  harness::unwrap(platform::write_file(claude / "settings.json", settings_json(parley_executable_setting())), where);
  harness::unwrap(platform::write_file(claude / "LIVE_AGENT_IDS.json", kLiveAgentIdsJson), where);
  return home;
}

}  // namespace probe
