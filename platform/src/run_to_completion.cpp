// The same on every system: it takes only the process layer's own steps.
#include "platform/fd.hpp"
#include "platform/process.hpp"

namespace platform {

namespace {

BasicUnexpected<RunError> failed_at(RunStep step, Error error) { return unexpected(RunError{step, std::move(error)}); }

}  // namespace

Expected<RunOutput, RunError> Child::run_to_completion(std::string_view input) {
  // Empty input skips the pipe check, so a child whose stdin is not piped can still run.
  if (!input.empty()) {
    const UniqueFd* in = stdin_pipe();
    if (in == nullptr) {
      return failed_at(RunStep::WriteInput, Error::custom(ErrorKind::InvalidInput, "stdin is not piped"));
    }
    auto written = write_all(*in, input);
    if (!written) return failed_at(RunStep::WriteInput, std::move(written).error());
  }
  // Closes stdin first, letting a child that reads to end of input finish. Draining comes before
  // wait() because a child blocked on a full pipe would never exit.
  auto outputs = collect_outputs();
  if (!outputs) return failed_at(RunStep::ReadOutputs, std::move(outputs).error());
  auto status = wait();
  if (!status) return failed_at(RunStep::Wait, std::move(status).error());
  // A non-zero exit code or death by signal still counts as success here; RunError reports only a
  // failed step.
  return RunOutput{*status, std::move(outputs->stdout_bytes), std::move(outputs->stderr_bytes)};
}

}  // namespace platform
