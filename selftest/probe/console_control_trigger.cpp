// Linked into a Windows test build of the probe: when the file that
// CONSOLE_EVENT_TRIGGER names appears, holding a console event's number, the
// probe's console control handler is called with that event, as the system
// would call it, and the process then ends as the default handling ends it.
// Wine cannot send a console event to a program run without a console.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/termination.hpp"

namespace {

// What the default handler exits with.
constexpr UINT kControlCExit = 0xC000013A;

void wait_and_call(std::string trigger) {
  unsigned long event = 0;
  for (;;) {
    std::ifstream in(trigger);
    if (in >> event) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!platform::detail::handle_console_control(event)) ::ExitProcess(kControlCExit);
}

const bool g_armed = [] {
  const char* trigger = std::getenv("CONSOLE_EVENT_TRIGGER");
  if (trigger == nullptr || *trigger == '\0') return false;
  std::thread(wait_and_call, std::string(trigger)).detach();
  return true;
}();

}  // namespace
