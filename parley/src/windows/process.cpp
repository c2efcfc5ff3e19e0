#include "parley/src/process.hpp"

// After <windows.h>, which they need.
#include "parley/src/windows/win32.hpp"
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace parley {

// Windows has no SIGPIPE: a write to a pipe whose reader went away fails
// there anyway. Nor does it give a missing standard stream's number to a file
// opened later: its handle is null and every write to it fails. What is left
// is the C runtime's text mode, which would write every "\n" as "\r\n"; parley
// writes through the handles, but whatever else reaches the runtime's streams
// goes out unchanged too.
void prepare_process() noexcept {
  for (std::FILE* stream : {stdin, stdout, stderr}) (void)::_setmode(::_fileno(stream), _O_BINARY);
}

std::vector<std::string> command_line_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::to_utf8(words[i]));
  ::LocalFree(words);
  return arguments;
}

std::optional<std::string> environment_value(const char* name) {
  auto wide_name = win32::to_wide(name);
  if (!wide_name) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small: the length it needs, the terminating NUL included.
    if (length >= value.size()) {
      value.resize(length);
      continue;
    }
    value.resize(length);
    return win32::to_utf8(value);
  }
}

long process_id() noexcept { return static_cast<long>(::GetCurrentProcessId()); }

}  // namespace parley
