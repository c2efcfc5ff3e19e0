/*
 * Parses the arguments, dispatches the request to its command and turns the result into an exit
 * status. Errors come back from the commands as values and are printed here, on standard error.
 * Help is handled in place; the other requests go through finish.
 */
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "hook_check.hpp"
#include "listen.hpp"
#include "send.hpp"
#include "state_files.hpp"
#include "stop.hpp"

namespace {

constexpr int exit_runtime_error = 1;
constexpr int exit_usage_error = 2;

void report(const platform::Error& error) {
  const std::string line = "parley: error: " + error.description() + "\n";
  std::fputs(line.c_str(), stderr);
}

// The caller chooses the failure status, so hook-check can pass 0 and still have its error
// printed.
int finish(const platform::Expected<void>& outcome, int failure_status) {
  if (outcome) return 0;
  report(outcome.error());
  return failure_status;
}

struct Run {
  int operator()(const parley::HelpRequest&) const {
    std::fwrite(parley::help_text().data(), 1, parley::help_text().size(), stdout);
    // The text may still sit in stdout's buffer, so a failed write can show up at the flush.
    return std::fflush(stdout) == 0 ? 0 : exit_runtime_error;
  }
  int operator()(const parley::ListenRequest& request) const {
    return finish(parley::run_listen(request), exit_runtime_error);
  }
  int operator()(const parley::SendRequest& request) const {
    return finish(parley::run_send(request), exit_runtime_error);
  }
  int operator()(const parley::HookCheckRequest&) const { return finish(parley::run_hook_check(), 0); }
  int operator()(const parley::StopRequest& request) const {
    return finish(parley::run_stop(request), exit_runtime_error);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away shows as EPIPE on the write, reported like any error.
  std::signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto request = parley::parse_command_line(args);
  if (!request) {
    // hook-check always exits 0, even on a bad command line.
    const bool hook_check = !args.empty() && args.front() == "hook-check";
    return finish(platform::unexpected(request.error()), hook_check ? 0 : exit_usage_error);
  }
  // An alternative added to Request without a matching overload in Run fails to compile here.
  return std::visit(Run{}, *request);
}
