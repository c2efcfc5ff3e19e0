// A parley for the probe's own tests: whatever the command, it prints what it
// was given, so that a test sees the shape of the command the probe built:
//
//   arg <argument>                     one line for each argument
//   <NAME>=<value> or <NAME> unset     HOME, USERPROFILE, KIV_HOME, PARLEY_SESSION_ID
//   stdin=<its whole input>            except for "poll": a listener's stdin is
//                                      inherited and may never end
//
// RECORDING_PARLEY_DOES changes that: "exit-3" exits with code 3 after the
// record, "flood-stderr" first writes 1 MiB to stderr, "invalid-utf8" prints
// only the bytes 61 FF 62.

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Bytes as they are: no "\r" before each "\n", and stdin unchanged too.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stdin), _O_BINARY);
#endif
  const std::string_view does = env("RECORDING_PARLEY_DOES");
  const bool listener = argc > 1 && std::string_view(argv[1]) == "poll";
  const std::string input = listener ? "" : std::string(std::istreambuf_iterator<char>(std::cin), {});

  if (does == "invalid-utf8") {
    std::cout << "a\xFF"
                 "b";
    return 0;
  }
  if (does == "flood-stderr") std::cerr << std::string(1 << 20, 'e') << std::flush;

  for (int i = 1; i < argc; ++i) std::cout << "arg " << argv[i] << "\n";
  for (const char* name : {"HOME", "USERPROFILE", "KIV_HOME", "PARLEY_SESSION_ID"}) {
    if (const char* value = std::getenv(name)) {
      std::cout << name << "=" << value << "\n";
    } else {
      std::cout << name << " unset\n";
    }
  }
  if (!listener) std::cout << "stdin=" << input;
  return does == "exit-3" ? 3 : 0;
}
