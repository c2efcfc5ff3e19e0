#include <stdexcept>

#include "platform/path_text.hpp"
#include "platform/process.hpp"
#include "run_program.hpp"

namespace selftest {

// Through the platform layer: a Windows program under Wine reads only the
// output of another Windows program, which this starts as any child.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& stdout_path) {
  // Windows has no device that refuses every write, the one use of a file here.
  if (stdout_path) throw std::runtime_error("standard output to a file is not offered on Windows");
  platform::Command command(platform::path_from_utf8(program));
  for (const auto& argument : arguments) command.arg(argument);
  auto child = command.spawn_for_output();
  if (!child) throw std::runtime_error("cannot start " + program + ": " + child.error().description());
  auto outputs = child->collect_outputs();
  if (!outputs) throw std::runtime_error("cannot read " + program + ": " + outputs.error().description());
  auto status = child->wait();
  if (!status) throw std::runtime_error("cannot wait for " + program + ": " + status.error().description());
  return ProgramRun{platform::exit_code(*status), std::move(outputs->stdout_bytes), std::move(outputs->stderr_bytes)};
}

}  // namespace selftest
