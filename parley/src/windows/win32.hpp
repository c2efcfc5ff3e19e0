#pragma once

// The one place that brings in <windows.h> for parley's Windows sources, and
// the conversions between parley's UTF-8 and the UTF-16 of the W calls.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.hpp"

namespace parley::win32 {

// UTF-16 for a W call; text that is not UTF-8 is an InvalidInput error.
platform::Expected<std::wstring> to_wide(std::string_view text);

// UTF-16 with each ill-formed part of the UTF-8 replaced by U+FFFD: for text
// that is only shown.
std::wstring to_wide_lossy(std::string_view text);

// UTF-8 from a W call, an unpaired surrogate replaced by U+FFFD.
std::string to_utf8(std::wstring_view text);

// UTF-8 from a W call; empty when the text holds an unpaired surrogate, which
// no UTF-8 form would name again.
std::optional<std::string> to_utf8_exact(std::wstring_view text);

}  // namespace parley::win32
