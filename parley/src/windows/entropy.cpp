/*
 * Fills the caller's buffer from the system's preferred random generator, stopping at the first
 * failed call.
 */
#include "parley/src/entropy.hpp"

// After <windows.h>, which they need.
#include "parley/src/windows/win32.hpp"
#include <bcrypt.h>
#include <winternl.h>

#include <algorithm>
#include <climits>

#include "parley/src/error_context.hpp"

namespace parley {

platform::Expected<void> fill_random(std::span<unsigned char> buffer) {
  while (!buffer.empty()) {
    // The call takes a 32-bit count: a plain cast of 4 GiB would give 0, and the loop would never
    // advance.
    const auto now = static_cast<ULONG>(std::min<std::size_t>(buffer.size(), ULONG_MAX));
    const NTSTATUS status = ::BCryptGenRandom(nullptr, buffer.data(), now, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      return platform::unexpected(
          in_context("reading random bytes", platform::Error::from_win32(::RtlNtStatusToDosError(status))));
    }
    buffer = buffer.subspan(now);
  }
  return {};
}

}  // namespace parley
