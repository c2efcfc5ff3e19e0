#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/expected.hpp"
#include "platform/process.hpp"

namespace probe {

struct ChildResult {
  std::int32_t exit_code;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Collects a child's result: writes `input` to its stdin, closes it, reads
// stdout and stderr together to their ends, then waits without a time limit.
// A failed write fails the test at once with `write_failed` and the error's
// description, or with the standard text when there is no such message; a
// failed read with the standard text; both at the caller's position. Only a
// failed wait comes back, for the caller to report. The caller keeps the
// handle, so that a failure can still end the process.
platform::Expected<ChildResult> collect_result(platform::Child& child, std::string_view input = {},
                                               std::optional<std::string_view> write_failed = std::nullopt,
                                               std::source_location where = std::source_location::current());

}  // namespace probe
