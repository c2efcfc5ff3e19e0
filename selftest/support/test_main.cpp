// The main of every selftest program.

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <signal.h>
#endif

namespace {

#if defined(_WIN32)
// Standard output in binary mode: in text mode every "\n" becomes "\r\n", and
// ctest's test discovery reads the list line by line. Windows has no SIGPIPE:
// a write to a closed pipe fails there anyway.
bool prepare_process() { return ::_setmode(::_fileno(stdout), _O_BINARY) != -1; }
#else
void ignore_signal(int) {}

// A write to a child that has already closed its input then fails with EPIPE
// instead of ending the test program, which would leave its temporary folders
// behind. A handler of our own rather than SIG_IGN: exec resets a handler to
// the default action, so every child still starts with the SIGPIPE it expects.
bool prepare_process() {
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGPIPE, &action, nullptr) == 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (!prepare_process()) return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
