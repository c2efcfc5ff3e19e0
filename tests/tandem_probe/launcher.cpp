#include "launcher.hpp"

#include "build_setting.hpp"
#include "harness/failure.hpp"
#include "platform/path_text.hpp"

namespace probe {

// The setting is UTF-8 text; the paths go to the child as UTF-8 too.
std::filesystem::path parley_path() { return platform::path_from_utf8(parley_executable_setting()); }

platform::Command parley_command(const std::filesystem::path& home) {
  platform::Command command(parley_path());
  command.env("HOME", platform::path_to_utf8(home));
  command.env("USERPROFILE", platform::path_to_utf8(home));
  // A path join: no second separator after a home that ends in one.
  command.env("KIV_HOME", platform::path_to_utf8(home / ".kiv"));
  return command;
}

platform::Child spawn_parley(const std::filesystem::path& home, const std::vector<std::string>& args,
                             const EnvironmentPairs& extra, std::source_location where) {
  platform::Command command = parley_command(home);
  for (const auto& value : args) command.arg(value);
  command.stdout_mode(platform::StreamMode::Piped);
  command.stderr_mode(platform::StreamMode::Piped);
  for (const auto& [name, value] : extra) command.env(name, value);
  return harness::expect(command.spawn(), "spawn failed", where);
}

}  // namespace probe
