#include "launcher.hpp"

#include "build_setting.hpp"
#include "harness/failure.hpp"

namespace probe {

std::filesystem::path parley_path() { return std::filesystem::path(std::string(parley_executable_setting())); }

platform::Command parley_command(const std::filesystem::path& home) {
  platform::Command command(parley_path());
  command.env("HOME", home.string());
  command.env("USERPROFILE", home.string());
  // A path join: no second separator after a home that ends in one.
  command.env("KIV_HOME", (home / ".kiv").string());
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
