#pragma once

// The one place that brings in <windows.h> for the platform's Windows sources.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/expected.hpp"

namespace platform::win32 {

// The calling thread's last Windows error as an Error.
inline Error last_error() { return Error::from_win32(::GetLastError()); }

// UTF-8 to the UTF-16 that the W calls take; text that is not UTF-8 is an
// InvalidInput error.
Expected<std::wstring> to_wide(std::string_view text);

// UTF-16 from a W call as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace platform::win32
