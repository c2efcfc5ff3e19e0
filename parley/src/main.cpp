/*
 * Turns a command line into an exit status. main parses the arguments into a request, std::visit
 * picks the Run overload for its type, and finish reports an error, if any, and maps the outcome
 * to a status. For hook-check, failures are still reported but the status stays 0.
 */
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "parley/src/command_line.hpp"
#include "parley/src/diagnostics.hpp"
#include "parley/src/hook_check.hpp"
#include "parley/src/listen.hpp"
#include "parley/src/process.hpp"
#include "parley/src/send.hpp"
#include "parley/src/std_streams.hpp"
#include "parley/src/stop.hpp"

namespace {

constexpr int kExitRuntimeError = 1;
constexpr int kExitUsageError = 2;

// failure_status is what a reported failure exits with; passing 0 keeps the message and hides the
// failure from the caller's status.
int finish(const platform::Expected<void>& outcome, int failure_status) {
  if (outcome) return 0;
  parley::report_error(outcome.error());
  return failure_status;
}

// A request type added to the variant needs an overload here, or std::visit does not compile.
struct Run {
  int operator()(const parley::HelpRequest&) const {
    return parley::write_stdout(parley::help_text()) ? 0 : kExitRuntimeError;
  }
  int operator()(const parley::ListenRequest& request) const {
    return finish(parley::run_listen(request), kExitRuntimeError);
  }
  int operator()(const parley::SendRequest& request) const {
    return finish(parley::run_send(request), kExitRuntimeError);
  }
  int operator()(const parley::HookCheckRequest&) const { return finish(parley::run_hook_check(), 0); }
  int operator()(const parley::StopRequest& request) const {
    return finish(parley::run_stop(request), kExitRuntimeError);
  }
};

}  // namespace

int main(int argc, char** argv) {
  parley::prepare_process();

  const std::vector<std::string> given = parley::command_line_arguments(argc, argv);
  // These views point into the strings of given, which must therefore outlive args and stay
  // unchanged.
  const std::vector<std::string_view> args(given.begin(), given.end());
  // hook-check always exits 0, even on a bad command line or a failure that
  // escaped as an exception.
  const bool hook_check = !args.empty() && args.front() == "hook-check";
  try {
    const auto request = parley::parse_command_line(args);
    // Parse errors exit with 2, so scripts can tell a bad command line from a command that failed
    // with 1.
    if (!request) return finish(platform::unexpected(request.error()), hook_check ? 0 : kExitUsageError);
    return std::visit(Run{}, *request);
  } catch (const std::exception& error) {
    parley::report_error(
        platform::Error::custom(platform::ErrorKind::Other, "unexpected failure: " + parley::shown(error.what())));
    return hook_check ? 0 : kExitRuntimeError;
  }
}
