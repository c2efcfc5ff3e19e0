// The main of every selftest program.

#include <gtest/gtest.h>
#include <signal.h>

namespace {

void ignore_signal(int) {}

// A write to a child that has already closed its input then fails with EPIPE
// instead of ending the test program, which would leave its temporary folders
// behind. A handler of our own rather than SIG_IGN: exec resets a handler to
// the default action, so every child still starts with the SIGPIPE it expects.
bool survive_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGPIPE, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!survive_broken_pipes()) return 1;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
