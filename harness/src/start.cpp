#include "harness/start.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "harness/capture.hpp"
#include "harness/failure.hpp"
#include "platform/command_line.hpp"
#include "platform/standard_streams.hpp"

namespace harness {

namespace {

std::vector<std::string> g_arguments;

#if defined(_WIN32)
// The C runtime's vector holds the ANSI code page's form of the words.
void take_command_line(int, char**, int) { g_arguments = platform::system_command_line(); }
#else
void take_command_line(int argc, char** argv, int sigpipe) {
  for (int i = 0; i < argc; ++i) g_arguments.emplace_back(argv[i]);
  if (sigpipe == 0) platform::ignore_broken_pipe_signal();
}
#endif

}  // namespace

std::span<const std::string> program_arguments() noexcept { return g_arguments; }

int start(void (*entry)(), int argc, char** argv, int sigpipe) {
  int status = 0;
  try {
    take_command_line(argc, argv, sigpipe);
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
