#pragma once

#include <optional>
#include <string>
#include <vector>

namespace selftest {

// How a program run ended and what it printed.
struct ProgramRun {
  int status = -1;  // its exit status, or -1 when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` to its end, reading both outputs. With
// `stdout_path`, its standard output goes to that file instead.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::optional<std::string>& stdout_path = std::nullopt);

}  // namespace selftest
