/*
 * Builds the parley command lines and runs some of them for the probe. Each command starts from
 * parley_command, which points the child at the temporary home; the builders then add arguments
 * and stream modes. spawn_parley hands back a running child, while send_message and request_stop
 * hold theirs in a ReapedChild and run it to its end through collect_result.
 */
#include "tandem_probe/launcher.hpp"

#include "tandem_probe/build_setting.hpp"
#include "harness/failure.hpp"
#include "platform/path_text.hpp"
#include "tandem_probe/reaped_child.hpp"

namespace probe {

namespace {

// parley with the test's environment.
platform::Command parley_command(const std::filesystem::path& home) {
  // KIV_HOME comes from state_folder, as info_path does, so the child is pointed at the same
  // folder in which the probe looks for info.json.
  platform::Command command(parley_path());
  command.env("HOME", platform::path_to_utf8(home));
  command.env("USERPROFILE", platform::path_to_utf8(home));
  command.env("KIV_HOME", platform::path_to_utf8(state_folder(home)));
  return command;
}

// All three streams piped: the test writes the input and collects both outputs.
platform::Command all_piped(platform::Command command) {
  command.stdin_mode(platform::StreamMode::Piped);
  command.stdout_mode(platform::StreamMode::Piped);
  command.stderr_mode(platform::StreamMode::Piped);
  return command;
}

}  // namespace

// The setting is UTF-8 text; the paths go to the child as UTF-8 too.
std::filesystem::path parley_path() { return platform::path_from_utf8(parley_executable_setting()); }

std::filesystem::path state_folder(const std::filesystem::path& home) { return home / ".kiv"; }

// A home of /tmp/h and session s give /tmp/h/.kiv/parleyroom/s/info.json. The session must be a
// relative name, since joining an absolute path would discard everything before it.
std::filesystem::path info_path(const std::filesystem::path& home, std::string_view session) {
  return state_folder(home) / "parleyroom" / session / "info.json";
}

std::vector<std::string> listener_arguments(const std::string& session) {
  return {"poll", session, "listen", "--setup", "--pulse-interval", "10"};
}

platform::Command send_command(const std::filesystem::path& home, const std::string& session) {
  platform::Command command = parley_command(home);
  command.arg("send").arg(session).arg("racesender");
  return all_piped(std::move(command));
}

platform::Command hook_check_command(const std::filesystem::path& home, std::string_view session_id) {
  platform::Command command = parley_command(home);
  command.arg("hook-check");
  command.env("PARLEY_SESSION_ID", std::string(session_id));
  return all_piped(std::move(command));
}

platform::Command stop_command(const std::filesystem::path& home, const std::string& session) {
  platform::Command command = parley_command(home);
  command.arg("stop").arg(session);
  return command;
}

// Returns the bare handle, so the caller decides how long the process lives; the test puts the
// listener in a ReapedChild at once.
platform::Child spawn_parley(const std::filesystem::path& home, const std::vector<std::string>& args,
                             const EnvironmentPairs& extra, std::source_location where) {
  platform::Command command = parley_command(home);
  for (const auto& value : args) command.arg(value);
  command.stdout_mode(platform::StreamMode::Piped);
  command.stderr_mode(platform::StreamMode::Piped);
  for (const auto& [name, value] : extra) command.env(name, value);
  return harness::expect(command.spawn(), "spawn failed", where);
}

ChildResult send_message(const std::filesystem::path& home, const std::string& session, const std::string& marker,
                         std::source_location where) {
  // Like every parley process the test holds, it is killed and reaped if a
  // later step fails.
  ReapedChild send(harness::expect(send_command(home, session).spawn(), "spawn send failed", where));
  // Checked before any input is written, so a missing pipe fails with its own message and not as a
  // write error.
  if (send->stdin_pipe() == nullptr) harness::fail_with_message("deliver stdin missing", where);
  // The two messages cover different steps: the inner one is raised inside collect_result when the
  // write fails, the outer one applies to the error it returns, which is a failed wait.
  return harness::expect(collect_result(send.get(), marker + "\n", "write to deliver stdin failed", where),
                         "wait send failed", where);
}

void request_stop(const std::filesystem::path& home, const std::string& session, std::source_location where) {
  auto stop = stop_command(home, session).spawn_for_output();
  // A stop command that cannot start is passed over: the test still waits a limited time for the
  // listener and then kills it.
  if (!stop) return;
  // Held this way because a failed read inside collect_result fails the test while the stop
  // process may still run.
  ReapedChild child(std::move(*stop));
  (void)collect_result(child.get(), {}, std::nullopt, where);
}

}  // namespace probe
