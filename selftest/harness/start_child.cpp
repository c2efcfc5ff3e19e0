// Runs one entry under the start routine; argv[1] picks how the entry ends.

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "harness/failure.hpp"
#include "harness/start.hpp"
#include "platform/fd.hpp"
#include "support/pipe.hpp"

namespace {

void entry() {
  const auto arguments = harness::program_arguments();
  const std::string_view mode = arguments.size() > 1 ? std::string_view(arguments[1]) : "";
  if (mode == "returns") {
    std::printf("unflushed");  // no newline: only the routine's flush sends it
  } else if (mode == "fails") {
    harness::fail_with_message("main thread gave up");
  } else if (mode == "throws") {
    throw std::runtime_error("boom");
  } else if (mode == "writes_to_closed_pipe") {
    auto pipe = selftest::make_pipe();
    pipe.read_end.reset();
    const auto written = platform::write_all(pipe.write_end, "x");
    const bool broken = !written && written.error().kind() == platform::ErrorKind::BrokenPipe;
    std::printf(broken ? "EPIPE" : "no EPIPE");
  } else if (mode == "arguments") {
    // Each further argument on a line of its own, as the routine took it.
    for (std::size_t i = 2; i < arguments.size(); ++i) std::printf("%s\n", arguments[i].c_str());
  }
}

}  // namespace

#if defined(_WIN32)
// The routine uses neither the count, the vector nor the 0 there: none of
// them is given, and the command line must arrive all the same.
int main() { return harness::start(entry, 0, nullptr, 1); }
#else
int main(int argc, char** argv) { return harness::start(entry, argc, argv, 0); }
#endif
