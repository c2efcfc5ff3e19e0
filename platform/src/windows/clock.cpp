/*
 * Wall-clock time, process id and sleeping on Windows.
 */
#include "platform/clock.hpp"

#include <thread>

#include "win32.hpp"

namespace platform {

EpochNanos unix_time_nanos() noexcept {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  // FILETIME splits a 64-bit count of 100 ns ticks: high 1 and low 5 make 4294967301.
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return nanos_since_epoch_from_ticks(ticks);
}

std::uint32_t process_id() noexcept { return ::GetCurrentProcessId(); }

void sleep_for(std::chrono::milliseconds duration) noexcept { std::this_thread::sleep_for(duration); }

}  // namespace platform
