#include "harness/start.hpp"

#include <cstdio>
#include <exception>
#include <string>

#include "harness/capture.hpp"
#include "harness/failure.hpp"
#include "platform/standard_streams.hpp"

namespace harness {

namespace {

std::span<char* const> g_arguments;

}  // namespace

std::span<char* const> program_arguments() noexcept { return g_arguments; }

int start(void (*entry)(), int argc, char** argv, int sigpipe) {
  g_arguments = std::span<char* const>(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0);
  if (sigpipe == 0) platform::ignore_broken_pipe_signal();

  int status = 0;
  try {
    entry();
  } catch (const Failure&) {
    // The main thread has no capture: its report already went to stderr.
    status = 101;
  } catch (const std::exception& error) {
    write_output(std::string("\nerror: uncaught exception on the main thread: ") + error.what() + "\n");
    status = 101;
  } catch (...) {
    write_output("\nerror: uncaught exception of unknown type on the main thread\n");
    status = 101;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace harness
