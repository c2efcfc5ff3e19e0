#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace platform {

// A reading of the system (wall) clock as time since the Unix epoch: whole
// seconds and the nanoseconds past them. Together they are the full count of
// nanoseconds, beyond 64 bits, without a 128-bit type in the interface.
struct EpochNanos {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;  // in [0, 1e9)

  friend auto operator<=>(const EpochNanos&, const EpochNanos&) = default;
};

// Now on the system clock; zero when the clock stands before the epoch.
EpochNanos unix_time_nanos() noexcept;

// One clock reading as timespec gives it (nanos in [0, 1e9)); zero for any
// reading before the epoch.
EpochNanos nanos_since_epoch(std::int64_t seconds, std::int64_t nanos) noexcept;

// The whole count of nanoseconds in plain decimal: no sign, no leading zeros.
std::string decimal(EpochNanos time);

// One reading as Windows gives it, 100 ns ticks since 1601-01-01 UTC: the
// ticks past the epoch as whole seconds and nanoseconds, so the count is
// always a multiple of 100; zero for any reading before the epoch.
EpochNanos nanos_since_epoch_from_ticks(std::uint64_t ticks) noexcept;

// This process's id.
std::uint32_t process_id() noexcept;

// Deadlines and pauses use the steady clock.
using SteadyClock = std::chrono::steady_clock;

void sleep_for(std::chrono::milliseconds duration) noexcept;

}  // namespace platform
