#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/temp_dir.hpp"
#include "platform/termination.hpp"

namespace probe {

inline constexpr std::string_view kLiveAgentIdsJson = R"({"ids":[],"last_used":""})";

// The bytes of .claude/settings.json for the given parley path: every
// backslash becomes "/", written as compact JSON with its members in order.
std::string settings_json(std::string_view parley_path);

// The temporary home: removed with all its content when released, and by the
// termination teardown when a signal ends the probe while it exists.
class Home {
 public:
  explicit Home(platform::TempDir folder) : teardown_(folder.path()), folder_(std::move(folder)) {}

  // Absolute.
  const std::filesystem::path& path() const noexcept { return folder_.path(); }

 private:
  // Declared first, so it leaves the teardown's list only once the folder
  // is gone: a signal during the removal still finds it there.
  platform::RemovedOnTermination teardown_;
  platform::TempDir folder_;
};

// A fresh temporary home with .claude/settings.json and
// .claude/LIVE_AGENT_IDS.json written; a failed step fails the test at the
// caller's position.
Home make_home(std::source_location where = std::source_location::current());

}  // namespace probe
