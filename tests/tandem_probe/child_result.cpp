/*
 * Runs an already started child to its end with the given input and sorts the outcome: a finished
 * run gives a ChildResult, a failed wait goes back to the caller, and a failed write or read fails
 * the test here.
 */
#include "tandem_probe/child_result.hpp"

#include "harness/failure.hpp"

namespace probe {

platform::Expected<ChildResult> collect_result(platform::Child& child, std::string_view input,
                                               std::optional<std::string_view> write_failed,
                                               std::source_location where) {
  auto run = child.run_to_completion(input);
  if (run) {
    return ChildResult{platform::exit_code(run->status), std::move(run->stdout_bytes), std::move(run->stderr_bytes)};
  }
  platform::RunError failure = std::move(run).error();
  // The write and read cases have no break because they end in a harness failure call. Only a
  // failed wait leaves the switch and reaches the return below.
  switch (failure.step) {
    case platform::RunStep::WriteInput:
      // The caller's own message is used when one was given; otherwise the error is raised like a
      // failed read.
      if (write_failed) harness::fail_with_error(*write_failed, failure.error, where);
      harness::fail_unexpected(failure.error, where);
    case platform::RunStep::ReadOutputs:
      harness::fail_unexpected(failure.error, where);
    case platform::RunStep::Wait:
      break;
  }
  return platform::unexpected(std::move(failure.error));
}

}  // namespace probe
