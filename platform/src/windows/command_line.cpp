/*
 * Splits this process's command line into UTF-8 arguments, or returns an empty list if the split
 * fails.
 */
#include "platform/command_line.hpp"

#include <memory>

#include "win32.hpp"
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {

namespace {

// CommandLineToArgvW puts pointers and strings in one block, so a single LocalFree releases both.
struct LocalFreer {
  void operator()(wchar_t** words) const noexcept { ::LocalFree(words); }
};

}  // namespace

std::vector<std::string> system_command_line() {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreer> words(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!words) return {};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::to_utf8(words.get()[i]));
  return arguments;
}

}  // namespace platform
