// Runs one entry under the start routine; argv[1] picks how the entry ends.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "harness/failure.hpp"
#include "harness/start.hpp"

namespace {

void entry() {
  const auto arguments = harness::program_arguments();
  const std::string_view mode = arguments.size() > 1 ? arguments[1] : "";
  if (mode == "returns") {
    std::printf("unflushed");  // no newline: only the routine's flush sends it
  } else if (mode == "fails") {
    harness::fail_with_message("main thread gave up");
  } else if (mode == "throws") {
    throw std::runtime_error("boom");
  } else if (mode == "writes_to_closed_pipe") {
    int ends[2];
    if (::pipe(ends) != 0) return;
    ::close(ends[0]);
    const bool broken = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
    std::printf(broken ? "EPIPE" : "no EPIPE");
  }
}

}  // namespace

int main(int argc, char** argv) { return harness::start(entry, argc, argv, 0); }
