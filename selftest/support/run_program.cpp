/*
 * Runs a program through the platform layer, waits for its end and hands back its status with the
 * collected output. Failing to start or to complete the run throws std::runtime_error, while a
 * non-zero exit status is an ordinary result that the caller has to check.
 */
#include "support/run_program.hpp"

#include <stdexcept>

#include "platform/path_text.hpp"
#include "platform/process.hpp"

namespace selftest {

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& stdout_path) {
  platform::Command command(platform::path_from_utf8(program));
  for (const auto& argument : arguments) command.arg(argument);
  if (stdout_path) command.stdout_file(*stdout_path);

  auto child = command.spawn_for_output();
  if (!child) throw std::runtime_error("cannot start " + program + ": " + child.error().description());
  auto done = child->run_to_completion();
  if (!done) throw std::runtime_error("cannot run " + program + ": " + done.error().error.description());
  return ProgramRun{platform::exit_code(done->status), std::move(done->stdout_bytes), std::move(done->stderr_bytes)};
}

}  // namespace selftest
