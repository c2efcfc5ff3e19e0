#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

__extension__ typedef unsigned __int128 uint128;

// Nanoseconds from the Unix epoch to now on the system (wall) clock; 0 when
// the clock stands before the epoch.
uint128 unix_time_nanos() noexcept;

// The count for one clock reading as timespec gives it (nanos in
// [0, 1e9)); 0 for any reading before the epoch.
uint128 nanos_since_epoch(std::int64_t seconds, std::int64_t nanos) noexcept;

// The count for one reading as Windows gives it: 100 ns ticks since
// 1601-01-01 UTC; 0 for any reading before the epoch.
uint128 nanos_since_epoch_from_ticks(std::uint64_t ticks) noexcept;

// This process's id.
std::uint32_t process_id() noexcept;

// Deadlines and pauses use the steady clock.
using SteadyClock = std::chrono::steady_clock;

void sleep_for(std::chrono::milliseconds duration) noexcept;

}  // namespace platform
