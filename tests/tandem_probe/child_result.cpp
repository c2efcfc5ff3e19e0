#include "child_result.hpp"

#include "harness/failure.hpp"

namespace probe {

platform::Expected<ChildResult> collect_result(platform::Child& child, std::source_location where) {
  platform::CollectedOutput outputs = harness::unwrap(child.collect_outputs(), where);
  auto status = child.wait();
  if (!status) return platform::unexpected(std::move(status).error());
  return ChildResult{platform::exit_code(*status), std::move(outputs.stdout_bytes),
                     std::move(outputs.stderr_bytes)};
}

}  // namespace probe
