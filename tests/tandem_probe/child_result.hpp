#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "platform/expected.hpp"
#include "platform/process.hpp"

namespace probe {

struct ChildResult {
  std::int32_t exit_code;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Collects a child's result: closes its stdin, reads stdout and stderr
// together to their ends, then waits without a time limit. A failed read fails
// the test at once, at the caller's position; only a failed wait comes back,
// for the caller to report. The caller keeps the handle, so that a failure
// can still end the process.
platform::Expected<ChildResult> collect_result(platform::Child& child,
                                               std::source_location where = std::source_location::current());

}  // namespace probe
