#include "platform/thread.hpp"

#include "platform/utf8.hpp"
#include "win32.hpp"

// kernel32 exports it since Windows 10 1607, but mingw-w64 10's headers do not
// declare it; this is the declaration that newer headers give.
extern "C" __declspec(dllimport) HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

namespace platform {

std::uint64_t current_thread_id() noexcept { return ::GetCurrentThreadId(); }

// Windows keeps the whole name, so nothing is cut. A refused name (a failure
// HRESULT) leaves the old one.
void set_current_thread_name(std::string_view name) noexcept {
  try {
    const auto wide = win32::to_wide(replace_invalid_utf8(name));
    if (wide) ::SetThreadDescription(::GetCurrentThread(), wide->c_str());
  } catch (...) {
    // Out of memory for the copy: the old name stays.
  }
}

}  // namespace platform
